#include "pipeline/planning.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/support/temp_dir.h"

namespace {

using pipeline::ImageJob;
using pipeline::InputKind;
using pipeline::RunRequest;

RunRequest Request(InputKind kind, const std::string& source, const std::string& destination, bool overwrite = false,
                   int32_t size = 100, int32_t unit = 1) {
    RunRequest request;
    request.kind = kind;
    request.source = source;
    request.destination = destination;
    request.overwrite = overwrite;
    request.max_size = size;
    request.max_size_unit = unit;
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
        const auto refusal =
            pipeline::StartRefusal(Request(InputKind::File, c.source, c.destination, c.overwrite, c.size, c.unit));
        EXPECT_EQ(refusal ? refusal->reason : engine::Reason::none, c.reason) << c.source << " " << c.size;
    }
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
