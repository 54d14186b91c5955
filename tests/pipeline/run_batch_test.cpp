// Runs with several images in flight and several trials at once: the same outputs and the same
// outcomes, told in input order, as one image at a time with one trial at a time; a stop writes
// nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "inputs/susie/plugin_host.h"
#include "pipeline/run.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using pipeline::InputKind;
using Status = pipeline::ImageOutcome::Status;
using testsupport::TempDir;

struct Ran {
    std::vector<pipeline::ImageOutcome> outcomes;
    std::vector<std::string> messages;
};

class RunBatchTest : public ::testing::Test {
protected:
    RunBatchTest() {
        std::filesystem::create_directories(dir_ / "in");
        // Pictures of different sizes, so that images in flight end out of their order.
        const struct {
            const char* name;
            uint32_t width, height;
            int quality;
        } photos[] = {{"a.jpg", 320, 240, 95}, {"b.jpg", 120, 80, 97},   {"c.jpg", 200, 150, 97},
                      {"d.jpg", 64, 240, 97},  {"e.jpg", 160, 120, 95}, {"photo.jpg", 120, 90, 95}};
        uint32_t seed = 1;
        for (const auto& photo : photos) {
            testsupport::WriteFile(dir_ / ("in/" + std::string(photo.name)),
                                   testsupport::EncodeJpeg(testsupport::PhotoLike(photo.width, photo.height, seed++),
                                                           {.quality = photo.quality}));
        }
        // Already small enough: skipped. Not a JPEG at all: failed.
        testsupport::WriteFile(dir_ / "in/f.jpg", testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8), {.quality = 10}));
        testsupport::WriteText(dir_ / "in/g.jpg", "no picture");
        // Its output name is photo.jpg's: whichever comes first in the run is written, the other skipped.
        testsupport::WriteFile(dir_ / "in/photo.bmp", testsupport::EncodeBmp(testsupport::PhotoLike(40, 30, 9)));
        testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, folders_.Program(), "ifbmp.spi");
        fixture_.option.MaxSizeUnit = engine::kUnitByte;
        fixture_.option.MaxSize = 3000;
    }

    Ran RunFolder(const std::string& out, pipeline::RunOptions options,
                  const std::function<void(pipeline::Run&)>& on_progress = {}) {
        std::filesystem::create_directories(out);
        testsupport::MessageRecorder recorder;
        testsupport::RecordingObserver observer(recorder);
        inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
        std::string patterns;
        patterns += host.LoadPlugins({true, folders_.Program()});
        fixture_.plugin_patterns = patterns;
        pipeline::RunServices services;
        services.plugins = &host;
        pipeline::Run run(fixture_.Request(InputKind::Folder, dir_ / "in", out), fixture_.option, fixture_.adv, services,
                          observer, 0, options);
        if (on_progress) observer.on_progress = [&](const pipeline::ImageProgress&) { on_progress(run); };
        run.Start();
        run.Wait();
        EXPECT_EQ(observer.finished_count, 1);
        return Ran{observer.outcomes, recorder.Texts()};
    }

    TempDir dir_;
    testsupport::PluginFolders folders_;
    testsupport::RunFixture fixture_;
};

TEST_F(RunBatchTest, ImagesInFlightGiveTheOutputsAndOutcomesOfOneAtATime) {
    const Ran one = RunFolder(dir_ / "out1", {.images_in_flight = 1, .cores = 1});
    ASSERT_EQ(one.outcomes.size(), 9u);
    int written = 0, skipped = 0, failed = 0;
    for (const auto& outcome : one.outcomes) {
        written += outcome.status == Status::Written;
        skipped += outcome.status == Status::Skipped;
        failed += outcome.status == Status::Failed;
    }
    EXPECT_EQ(written, 6);
    EXPECT_EQ(skipped, 2);  // the small one, and the second of the two named photo
    EXPECT_EQ(failed, 1);

    struct Case {
        pipeline::RunOptions options;
        std::string out;
    } cases[] = {
        {{.images_in_flight = 3, .cores = 1}, dir_ / "out3"},
        {{.images_in_flight = 3, .cores = 3}, dir_ / "out3x3"},
        {{.images_in_flight = 1, .cores = 4}, dir_ / "out1x4"},
        // tessavo-cli's default: as many images in flight as the machine has cores, their trials
        // on a pool of those cores
        {{.images_in_flight = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()))}, dir_ / "outd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const Ran many = RunFolder(c.out, c.options);
        ASSERT_EQ(many.outcomes.size(), one.outcomes.size());
        for (size_t i = 0; i < one.outcomes.size(); ++i) {
            EXPECT_EQ(many.outcomes[i].source, one.outcomes[i].source) << i;
            EXPECT_EQ(many.outcomes[i].status, one.outcomes[i].status) << i;
            EXPECT_EQ(many.outcomes[i].quality, one.outcomes[i].quality) << i;
            EXPECT_EQ(many.outcomes[i].size, one.outcomes[i].size) << i;
            EXPECT_EQ(many.outcomes[i].report.reason, one.outcomes[i].report.reason) << i;
            EXPECT_EQ(many.outcomes[i].report.bytes, one.outcomes[i].report.bytes) << i;
        }
        // Boxes of images in flight come as they come; they name their own output folder.
        const auto sorted = [](std::vector<std::string> texts, const std::string& out) {
            for (std::string& text : texts) {
                for (size_t at = text.find(out); at != std::string::npos; at = text.find(out)) text.replace(at, out.size(), "OUT");
            }
            std::sort(texts.begin(), texts.end());
            return texts;
        };
        EXPECT_EQ(sorted(many.messages, c.out), sorted(one.messages, dir_ / "out1"));
        const std::vector<std::string> names = testsupport::ListFolder(dir_ / "out1");
        ASSERT_EQ(testsupport::ListFolder(c.out), names);
        for (const std::string& name : names) {
            EXPECT_EQ(testsupport::ReadFile(c.out + "/" + name), testsupport::ReadFile(dir_ / ("out1/" + name))) << name;
        }
    }
}

// A stop while trials run side by side, for one image and for images in flight: every image in
// flight ends as stopped, and no output, whole or partial, is left.
TEST_F(RunBatchTest, AStopDuringTrialsSideBySideWritesNothing) {
    for (const pipeline::RunOptions options : {pipeline::RunOptions{.images_in_flight = 1, .cores = 3},
                                               pipeline::RunOptions{.images_in_flight = 3, .cores = 2}}) {
        const std::string out = dir_ / ("stopped" + std::to_string(options.images_in_flight));
        const Ran ran = RunFolder(out, options, [](pipeline::Run& run) { run.RequestStop(); });
        // Inputs that never reach a search (skipped, failed) may come before the stop; no image
        // after the stop starts.
        size_t stopped = 0, not_started = 0;
        for (const auto& outcome : ran.outcomes) {
            EXPECT_NE(outcome.status, Status::Written) << outcome.source;
            stopped += outcome.status == Status::Stopped;
            not_started += outcome.status == Status::NotStarted;
        }
        EXPECT_GE(stopped, 1u);
        EXPECT_LE(stopped, static_cast<size_t>(options.images_in_flight));
        // Every input is told, those the stop kept from starting too.
        EXPECT_EQ(ran.outcomes.size(), 9u);
        EXPECT_GE(not_started, 1u);
        EXPECT_TRUE(testsupport::ListFolder(out).empty()) << options.images_in_flight;
    }
}

}  // namespace
