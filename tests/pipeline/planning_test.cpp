#include "pipeline/planning.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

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
        {"a.jpg", "b.jpg", false, 5000, 2, engine::Reason::none},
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

}  // namespace
