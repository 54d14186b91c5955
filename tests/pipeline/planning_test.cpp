#include "pipeline/planning.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "inputs/susie/plugin_host.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using pipeline::ImageJob;
using pipeline::InputKind;
using pipeline::RunRequest;

RunRequest Request(InputKind kind, const std::string& source, const std::string& destination, bool overwrite = false) {
    RunRequest request;
    request.kind = kind;
    request.source = source;
    request.destination = destination;
    request.overwrite = overwrite;
    return request;
}

TEST(Planning, JpegNamesByTheirLastFourCharactersInAnyCase) {
    const struct {
        const char* path;
        bool jpeg;
    } cases[] = {{"photo.jpeg", true}, {"photo.JPEG", true}, {"photo.JPE", true}, {"a.jpg", true},
                 {"/scans/myjpeg", true}, {"photo.Jpg", true}, {"Small.jPeG", true}, {"photo.jfif", false},
                 {"jpg", false}, {".jpg", true}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(pipeline::IsJpegName(c.path), c.jpeg) << c.path;
}

TEST(Planning, PluginOutputNamesReplaceTheExtensionAfterTheLastDot) {
    const struct {
        const char* name;
        const char* jpeg;
    } cases[] = {{"a.bmp", "a.jpg"}, {"scan.tiff", "scan.jpg"}, {"p.pi", "p.jpg"},
                 {"noext", "noext.jpg"}, {"x.y.png", "x.y.jpg"}, {"trailing.", "trailing.jpg"}};
    for (const auto& c : cases) EXPECT_EQ(pipeline::JpegNameFor(c.name), c.jpeg);
}

TEST(Planning, RefusalsInTheirOrder) {
    const struct {
        const char* source;
        const char* destination;
        bool overwrite;
        int32_t size, unit;
        engine::Reason reason;  // none: the run may start
    } cases[] = {
        {"", "", false, 0, 1, engine::Reason::no_source},
        {"a.jpg", "", false, 0, 1, engine::Reason::no_destination},
        {"a.jpg", "", true, 0, 1, engine::Reason::no_target},
        {"a.jpg", "b.jpg", false, -1, 1, engine::Reason::no_target},
        {"a.jpg", "b.jpg", false, 5, 3, engine::Reason::target_too_large},
        {"a.jpg", "b.jpg", false, 4, 3, engine::Reason::none},
        // 4 GB in bytes, whatever the unit: one more than 4096 MB or 4194304 KB is too large.
        {"a.jpg", "b.jpg", false, 5000, 2, engine::Reason::target_too_large},
        {"a.jpg", "b.jpg", false, 4097, 2, engine::Reason::target_too_large},
        {"a.jpg", "b.jpg", false, 4096, 2, engine::Reason::none},
        {"a.jpg", "b.jpg", false, 4194305, 1, engine::Reason::target_too_large},
        {"a.jpg", "b.jpg", false, 4194304, 1, engine::Reason::none},
        {"a.jpg", "b.jpg", false, 2147483647, 1, engine::Reason::target_too_large},
        {"a.jpg", "b.jpg", false, 2147483647, 0, engine::Reason::none},
        {"a.jpg", "", true, 100, 1, engine::Reason::none},
    };
    for (const auto& c : cases) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        option.MaxSize = c.size;
        option.MaxSizeUnit = static_cast<engine::MaxSizeUnitIndex>(c.unit);
        const auto refusal = pipeline::StartRefusal(Request(InputKind::File, c.source, c.destination, c.overwrite), option);
        EXPECT_EQ(refusal ? refusal->reason : engine::Reason::none, c.reason) << c.source << " " << c.size;
    }
}

// Settings that make no picture at all are refused before a run, naming the keys to mend and
// giving libjpeg's words; which settings are refused is the engine's check (settings_test).
TEST(Planning, SettingsNoPictureCanBeCodedWithAreRefusedNamingTheirKeys) {
    using F = engine::SamplingFactors;
    const struct {
        const char* name;
        bool grey;
        F y, cb;
        bool zero_luminance, zero_chrominance;
        std::optional<std::string> keys;  // none: the run may start
        std::string detail;
    } cases[] = {
        {"defaults", false, {2, 2}, {1, 1}, false, false, std::nullopt, ""},
        {"3x3 over 2x2", false, {3, 3}, {2, 2}, false, false, "Downsampling Y, Downsampling Cb, Downsampling Cr",
         "Fractional sampling not implemented yet"},
        {"grey codes Y alone", true, {3, 3}, {2, 2}, false, false, std::nullopt, ""},
        {"a factor of 0, grey", true, {0, 2}, {1, 1}, false, false, "Downsampling Y", "Bogus sampling factors"},
        {"luminance zeros", false, {2, 2}, {1, 1}, true, true, "QuantizerTableY", ""},
        {"chrominance zeros", false, {2, 2}, {1, 1}, false, true, "QuantizerTableCbCr", ""},
        {"chrominance zeros, grey", true, {2, 2}, {1, 1}, false, true, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        option.GrayScale = c.grey;
        engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
        adv.DownsamplingY = c.y;
        adv.DownsamplingCb = c.cb;
        adv.CustomQuantizerTable = true;
        if (c.zero_luminance) adv.QuantizerTableY.fill(0);
        if (c.zero_chrominance) adv.QuantizerTableCbCr.fill(0);
        const std::optional<engine::Report> refusal = pipeline::SettingsRefusal(option, adv);
        ASSERT_EQ(refusal.has_value(), c.keys.has_value()) << c.name;
        if (!refusal) continue;
        EXPECT_EQ(refusal->reason, engine::Reason::unusable_setting) << c.name;
        EXPECT_EQ(refusal->other_path, *c.keys) << c.name;
        EXPECT_EQ(refusal->detail, c.detail) << c.name;
    }
}

// Both front ends classify what they are given by this one rule; the shipped BMP plug-in is asked
// about what is neither a folder nor a JPEG name.
TEST(Planning, AnInputIsAFolderAJpegNameOrWhatAPluginReads) {
    testsupport::PluginFolders folders;
    testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, folders.Program(), "ifbmp.spi");
    testsupport::MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    ASSERT_EQ(host.LoadPlugins({true, folders.Program()}), "*.bmp;*.dib;");

    testsupport::TempDir dir;
    const std::vector<uint8_t> bmp = testsupport::EncodeBmp(testsupport::PhotoLike(8, 6, 1));
    mkdir((dir / "album.jpg").c_str(), 0755);
    testsupport::WriteFile(dir / "scan.bmp", bmp);
    testsupport::WriteText(dir / "notes.txt", "not a picture");
    testsupport::WriteText(dir / "fake.bmp", "not a bitmap either");
    // A path that no plug-in's name buffer holds, though the file is a bitmap.
    const std::string too_long = dir / (std::string(250, 'b') + ".bmp");
    testsupport::WriteFile(too_long, bmp);
    ASSERT_GT(too_long.size(), inputs::SusiePluginHost::kLongestPath);
    // Links that lead to each other, under a JPEG name and another.
    for (const auto& [from, to] : {std::pair{"loop.jpg", "loop2.jpg"}, std::pair{"loop2.jpg", "loop.jpg"},
                                   std::pair{"loop.bmp", "loop2.bmp"}, std::pair{"loop2.bmp", "loop.bmp"}}) {
        ASSERT_EQ(symlink(to, (dir / from).c_str()), 0);
    }

    const struct {
        std::string path;
        InputKind kind;                           // with the plug-in
        std::optional<engine::Reason> refusal;     // with the plug-in
        std::optional<engine::Reason> no_plugins;  // with no plug-ins in use
    } cases[] = {
        {dir.Path(), InputKind::Folder, {}, {}},
        // A folder before its name.
        {dir / "album.jpg", InputKind::Folder, {}, {}},
        // A JPEG name is taken at its word, there or not.
        {dir / "missing.JPG", InputKind::File, {}, {}},
        {dir / "notes.txt.jpeg", InputKind::File, {}, {}},
        {dir / "scan.bmp", InputKind::PluginFile, {}, engine::Reason::unsupported},
        {dir / "fake.bmp", InputKind::File, engine::Reason::unsupported, engine::Reason::unsupported},
        {dir / "notes.txt", InputKind::File, engine::Reason::unsupported, engine::Reason::unsupported},
        {too_long, InputKind::File, engine::Reason::path_too_long, engine::Reason::unsupported},
        // Said for what it is, with the system's reason, not as missing or unsupported.
        {dir / "loop.jpg", InputKind::File, engine::Reason::inaccessible, engine::Reason::inaccessible},
        {dir / "loop.bmp", InputKind::File, engine::Reason::inaccessible, engine::Reason::inaccessible},
    };
    for (const auto& c : cases) {
        const auto reason = [](const pipeline::ClassifiedInput& classified) -> std::optional<engine::Reason> {
            if (!classified.refusal) return std::nullopt;
            return classified.refusal->reason;
        };
        const pipeline::ClassifiedInput with = pipeline::ClassifyInput(c.path, &host);
        EXPECT_EQ(reason(with), c.refusal) << c.path;
        if (!c.refusal) {
            EXPECT_EQ(with.kind, c.kind) << c.path;
        }
        const pipeline::ClassifiedInput without = pipeline::ClassifyInput(c.path, nullptr);
        EXPECT_EQ(reason(without), c.no_plugins) << c.path;
        if (without.refusal) {
            EXPECT_EQ(without.refusal->path, c.path);
            if (without.refusal->reason == engine::Reason::inaccessible) {
                EXPECT_EQ(without.refusal->error, ELOOP);
            }
        }
        if (!c.no_plugins) {
            EXPECT_EQ(without.kind, c.kind) << c.path;
        }
    }
    // Only the plug-in's own answers were asked for: nothing was said.
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(Planning, AFolderRunNeedsAnExistingOutputFolderUnlessItOverwrites) {
    testsupport::TempDir dir;
    testsupport::WriteText(dir / "file.jpg", "x");
    for (const std::string& output : {dir / "file.jpg", dir / "missing"}) {
        const auto refusal = pipeline::FolderOutputRefusal(Request(InputKind::Folder, dir.Path(), output));
        ASSERT_TRUE(refusal) << output;
        EXPECT_EQ(refusal->reason, engine::Reason::invalid_output_folder);
    }
    EXPECT_FALSE(pipeline::FolderOutputRefusal(Request(InputKind::Folder, dir.Path(), dir.Path())));
    EXPECT_FALSE(pipeline::FolderOutputRefusal(Request(InputKind::Folder, dir.Path(), "", true)));
    EXPECT_FALSE(pipeline::FolderOutputRefusal(Request(InputKind::File, dir / "file.jpg", dir / "missing/x.jpg")));
}

TEST(Planning, SingleInputsAreOneJob) {
    const struct {
        RunRequest request;
        ImageJob job;
    } cases[] = {
        {Request(InputKind::File, "/p/a.jpg", "/q/b.jpg"), {ImageJob::Kind::Jpeg, "/p/a.jpg", "/q/b.jpg", false, false}},
        // Over itself: the destination is the source for this run only.
        {Request(InputKind::File, "/p/a.jpg", "/q/b.jpg", true), {ImageJob::Kind::Jpeg, "/p/a.jpg", "/p/a.jpg", false, true}},
        {Request(InputKind::PluginFile, "/p/a.bmp", "/q/b.jpg"),
         {ImageJob::Kind::PluginFile, "/p/a.bmp", "/q/b.jpg", false, false}},
        {Request(InputKind::Clipboard, "", "/q/c.jpg"),
         {ImageJob::Kind::Clipboard, pipeline::kClipboardSource, "/q/c.jpg", false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pipeline::PlanJobs(c.request).jobs, std::vector<ImageJob>{c.job}) << c.request.source;
    }
}

TEST(Planning, AFolderIsWalkedIntoJobsAndItsMirroredFoldersAreMadeOnlyWhenTheRunStarts) {
    testsupport::TempDir dir;
    mkdir((dir / "in").c_str(), 0755);
    mkdir((dir / "in/sub").c_str(), 0755);
    mkdir((dir / "out").c_str(), 0755);
    for (const char* name : {"in/z.jpg", "in/b.bmp", "in/c.txt", "in/sub/d.JPG", "in/a.jpg", "in/B.jpg", "in/m.jpg"}) {
        testsupport::WriteText(dir / name, "x");
    }
    RunRequest request = Request(InputKind::Folder, dir / "in", dir / "out");
    request.subfolders = true;
    request.plugin_patterns = "*.bmp;";
    const pipeline::RunPlan plan = pipeline::PlanRun({request});
    EXPECT_EQ(plan.output_folders, (std::vector<std::string>{dir / "out", dir / "out/sub"}));
    EXPECT_TRUE(testsupport::ListFolder(dir / "out").empty());  // planning writes nothing
    // In name order, whatever order the file system keeps them in.
    EXPECT_EQ(plan.jobs, (std::vector<ImageJob>{
                        {ImageJob::Kind::Jpeg, dir / "in/B.jpg", dir / "out/B.jpg", true, false},
                        {ImageJob::Kind::Jpeg, dir / "in/a.jpg", dir / "out/a.jpg", true, false},
                        {ImageJob::Kind::PluginFile, dir / "in/b.bmp", dir / "out/b.jpg", true, false},
                        {ImageJob::Kind::Jpeg, dir / "in/m.jpg", dir / "out/m.jpg", true, false},
                        {ImageJob::Kind::Jpeg, dir / "in/z.jpg", dir / "out/z.jpg", true, false},
                        {ImageJob::Kind::Jpeg, dir / "in/sub/d.JPG", dir / "out/sub/d.JPG", true, false},
                    }));
    EXPECT_FALSE(pipeline::MakeOutputFolders(plan));
    EXPECT_EQ(testsupport::ListFolder(dir / "out"), std::vector<std::string>{"sub"});
}

// Machines that split one run agree on every job's part whatever their library's std::hash: the
// part is the published 64-bit FNV-1a hash of the job's key, modulo the count.
TEST(Planning, AJobsShardIsTheFnv1aHashOfItsOutputPathBelowItsFolder) {
    const struct {
        const char* key;
        uint64_t hash;  // the published test values of FNV-1a, 64 bits
    } vectors[] = {{"", 0xcbf29ce484222325}, {"a", 0xaf63dc4c8601ec8c}, {"foobar", 0x85944171f73967e8}};
    for (const auto& v : vectors) {
        for (const uint32_t count : {2u, 3u, 7u, 1000u}) {
            for (uint32_t index = 1; index <= count; ++index) {
                EXPECT_EQ(pipeline::InShard(v.key, {index, count}), v.hash % count == index - 1) << v.key << " " << index;
            }
        }
        EXPECT_TRUE(pipeline::InShard(v.key, {}));
    }

    RunRequest in_place_folder = Request(InputKind::Folder, "/in", "", true);
    const struct {
        RunRequest request;
        const char* destination;
        const char* key;
    } keys[] = {
        {Request(InputKind::Folder, "/in", "/out"), "/out/sub/a.jpg", "sub/a.jpg"},
        {Request(InputKind::Folder, "in", "out/"), "out//a.jpg", "a.jpg"},
        {in_place_folder, "/in/sub/b.jpg", "sub/b.jpg"},
        {Request(InputKind::Folder, "/in", "/out"), "/out", ""},  // a walk's unreadable top folder
        {Request(InputKind::File, "/photos/x.jpg", "/out/x.jpg"), "/out/x.jpg", "x.jpg"},
        {Request(InputKind::File, "/photos/x.jpg", "", true), "/photos/x.jpg", "x.jpg"},
        {Request(InputKind::PluginFile, "scans/scan.bmp", "out/scan.jpg"), "out/scan.jpg", "scan.jpg"},
        {Request(InputKind::File, "x.jpg", "y.jpg"), "y.jpg", "y.jpg"},
    };
    for (const auto& k : keys) {
        ImageJob job;
        job.destination = k.destination;
        EXPECT_EQ(pipeline::ShardKey(k.request, job), k.key) << k.destination;
    }
}

// Each shard of a plan holds its own jobs in the run's order, the shards together hold every job
// once, a later job of one output place still waits for the earlier, and outputs are checked for
// the whole run: a clash between jobs of two shards refuses every shard.
TEST(Planning, TheShardsOfAPlanSplitItsJobsAfterTheWholeRunIsChecked) {
    testsupport::TempDir dir;
    for (const char* folder : {"in", "in/sub", "out", "other"}) mkdir((dir / folder).c_str(), 0755);
    for (int i = 0; i < 12; ++i) testsupport::WriteText(dir / ("in/p" + std::to_string(i) + ".jpg"), "x");
    for (const char* name : {"in/sub/s1.jpg", "in/sub/s2.jpg", "other/p3.jpg", "other/p7.jpg"}) testsupport::WriteText(dir / name, "x");
    RunRequest folder = Request(InputKind::Folder, dir / "in", dir / "out");
    folder.subfolders = true;
    const std::vector<RunRequest> requests{folder, Request(InputKind::File, dir / "other/p3.jpg", dir / "out/p3.jpg"),
                                           Request(InputKind::File, dir / "other/p7.jpg", dir / "out/p7.jpg")};
    const pipeline::RunPlan whole = pipeline::PlanRun(requests);
    ASSERT_EQ(whole.jobs.size(), 16u);
    ASSERT_FALSE(whole.outputs.clash);

    const uint32_t count = 3;
    std::vector<ImageJob> together;
    for (uint32_t index = 1; index <= count; ++index) {
        const pipeline::RunPlan part = pipeline::PlanRun(requests, {}, {index, count});
        EXPECT_FALSE(part.jobs.empty()) << index;
        EXPECT_EQ(part.output_folders, whole.output_folders);
        ASSERT_EQ(part.outputs.places.size(), part.jobs.size());
        ASSERT_EQ(part.request_of.size(), part.jobs.size());
        for (size_t job = 0; job < part.jobs.size(); ++job) {
            together.push_back(part.jobs[job]);
            const size_t earlier = part.outputs.earlier_same_place[job];
            if (earlier != pipeline::kNoEarlierJob) {
                EXPECT_LT(earlier, job);
                EXPECT_EQ(part.jobs[earlier].destination.substr(dir.Path().size()), "/out/" + part.jobs[job].destination.substr(part.jobs[job].destination.rfind('/') + 1));
            }
        }
        // In the run's order within the shard.
        std::vector<size_t> order;
        for (const ImageJob& job : part.jobs) {
            order.push_back(static_cast<size_t>(std::find(whole.jobs.begin(), whole.jobs.end(), job) - whole.jobs.begin()));
        }
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << index;
    }
    const auto by_source = [](const ImageJob& a, const ImageJob& b) { return a.source < b.source; };
    std::vector<ImageJob> all = whole.jobs;
    std::sort(all.begin(), all.end(), by_source);
    std::sort(together.begin(), together.end(), by_source);
    EXPECT_EQ(together, all);
    // p3.jpg and p7.jpg of other/ wait for those of in/ in whichever shard they fall into.
    size_t waiting = 0;
    for (uint32_t index = 1; index <= count; ++index) {
        const pipeline::RunPlan part = pipeline::PlanRun(requests, {}, {index, count});
        for (size_t earlier : part.outputs.earlier_same_place) waiting += earlier != pipeline::kNoEarlierJob;
    }
    EXPECT_EQ(waiting, 2u);

    // An output (key "c.jpg") that lands on an input whose key is "sub/s1.jpg".
    std::vector<RunRequest> clashing = requests;
    clashing.push_back(Request(InputKind::File, dir / "other/p3.jpg", dir / "in/sub/s1.jpg"));
    for (uint32_t index = 1; index <= count; ++index) {
        EXPECT_TRUE(pipeline::PlanRun(clashing, {}, {index, count}).outputs.clash) << index;
    }
}

// With a limit, a JPEG file at a job's first output place that is no larger is kept as its
// finished output; anything else there is treated as without the limit.
TEST(Planning, OnlyAJpegFileWithinTheLimitIsKeptAsAFinishedOutput) {
    testsupport::TempDir dir;
    mkdir((dir / "out").c_str(), 0755);
    std::string jpeg(100, 'x');
    jpeg[0] = '\xFF';
    jpeg[1] = '\xD8';
    testsupport::WriteText(dir / "out/a.jpg", jpeg);
    testsupport::WriteText(dir / "out/n.jpg", std::string(10, 'x'));
    testsupport::WriteText(dir / "a.jpg", "x");
    testsupport::WriteText(dir / "b.jpg", "x");
    testsupport::WriteText(dir / "n.jpg", "x");
    using pipeline::OutputPlace;
    const ImageJob a{ImageJob::Kind::Jpeg, dir / "a.jpg", dir / "out/a.jpg", false, false};
    const ImageJob b_same_place{ImageJob::Kind::Jpeg, dir / "b.jpg", dir / "out/a.jpg", false, false};
    const ImageJob not_jpeg{ImageJob::Kind::Jpeg, dir / "n.jpg", dir / "out/n.jpg", false, false};
    const ImageJob beside_in_place{ImageJob::Kind::PluginFile, dir / "out/a.bmp", dir / "out/a.jpg", true, true};
    const struct {
        std::optional<uint64_t> limit;
        bool replace;
        std::vector<ImageJob> jobs;
        std::vector<OutputPlace> places;
    } cases[] = {
        {100, false, {a, b_same_place, not_jpeg}, {OutputPlace::KeptExisting, OutputPlace::ExistingKept, OutputPlace::ExistingKept}},
        {99, false, {a}, {OutputPlace::ExistingKept}},
        {99, true, {a}, {OutputPlace::Replaces}},
        {100, true, {a, not_jpeg}, {OutputPlace::KeptExisting, OutputPlace::Replaces}},
        {std::nullopt, false, {a}, {OutputPlace::ExistingKept}},
        {100, false, {beside_in_place}, {OutputPlace::ExistingKept}},
    };
    for (const auto& c : cases) {
        pipeline::OutputPolicy policy;
        policy.replace_existing = c.replace;
        policy.keep_existing_up_to = c.limit;
        EXPECT_EQ(pipeline::CheckOutputs(c.jobs, policy).places, c.places) << c.limit.value_or(0) << " " << c.replace;
    }
}

}  // namespace
