/*
 * Drives whole headless runs against a temporary folder, then checks the messages they post, the
 * files they write, and the beeps and boxes the recorder catches. The fixture encodes a 320 by 240
 * picture at quality 95 and makes it the source. It asks for half its byte size, so the run must
 * search for a lower quality. Each message the run posts is appended to messages_ before
 * on_message_ sees it, which lets a test react mid-run by posting messages or changing settings.
 * Refreshes come on their own timer, so sequences are compared with them removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <future>
#include <thread>

#include "engine/jpeg/encoder.h"
#include "pipeline/headless_run.h"
#include "platform/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace engine;
using testsupport::TempDir;

// The text the run shows in its box when a run is stopped after something was measured, compared
// with the recorder's texts.
constexpr const char* kStopped = "処理を中止しました";

// The run messages without the refreshes, which come at their own pace.
std::vector<uint32_t> WithoutRefresh(const std::vector<uint32_t>& messages) {
    std::vector<uint32_t> kept;
    for (uint32_t m : messages) {
        if (m != WM_STATUS_REFRESH) kept.push_back(m);
    }
    return kept;
}

class Threads : public ::testing::Test {
protected:
    // run_ is built from pointers into records_, so records_ must stay declared before run_ and
    // outlive it.
    Threads() : run_(&records_.settings, &records_.context) {
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(320, 240, 4), {.quality = 95});
        testsupport::WriteFile(dir_ / "photo.jpg", photo_);
        records_.paths.Set(JobPaths::kSource, dir_ / "photo.jpg");
        records_.paths.Set(JobPaths::kDestination, dir_ / "out.jpg");
        records_.option.MaxSizeUnit = kUnitByte;
        // Half the photo's size in bytes: a 40000-byte photo gives a 20000-byte target, which the
        // original quality cannot meet.
        records_.option.MaxSize = static_cast<int32_t>(photo_.size() / 2);
        run_.SetPrepare([](pipeline::CThreadMgr& manager) { manager.Func->EndPause = std::chrono::milliseconds(5); });
        run_.SetObserver([this](uint32_t message, pipeline::CThreadMgr* manager) {
            messages_.push_back(message);
            if (on_message_) on_message_(message, manager);
        });
    }
    // Presses the status dialog's button after a while, from another thread, as a user would.
    void PressCloseLater() {
        // The handle is copied, so the detached thread reads no fixture member. It posts the
        // acknowledgement 150 ms after the call.
        std::thread([handle = records_.context.MainWindow] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            platform::PostMessage(handle, WM_STATUS_CLOSE_ACK);
        }).detach();
    }

    // Declared first, so the temporary folder is removed only after the run and every other member
    // are gone.
    TempDir dir_;
    std::vector<uint8_t> photo_;
    testsupport::RunRecords records_;
    platform::MessageRecorder recorder_;
    pipeline::HeadlessRun run_;
    std::vector<uint32_t> messages_;
    std::function<void(uint32_t, pipeline::CThreadMgr*)> on_message_;
};

TEST_F(Threads, AFileRunEndsWithTheEndMessagesAndWaitsForClose) {
    // With closing on completion off, the run waits after completing until the close
    // acknowledgement arrives, which the delayed press supplies.
    run_.SetCloseWhenComplete(false);
    on_message_ = [this](uint32_t message, pipeline::CThreadMgr*) {
        if (message == WM_STATUS_COMPLETE) PressCloseLater();
    };
    run_.Run();
    EXPECT_EQ(WithoutRefresh(messages_), (std::vector<uint32_t>{WM_STATUS_OPEN, WM_JOB_FINISHED, WM_STATUS_CLOSE_LABEL,
                                                                WM_STATUS_COMPLETE, WM_STATUS_CLOSE_ACK, WM_STATUS_CLOSE}));
    EXPECT_LT(testsupport::FileSize(dir_ / "out.jpg"), photo_.size() / 2);
    EXPECT_EQ(recorder_.BeepCount(), 1);
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(Threads, AutoCloseIsReadWhenTheRunEnds) {
    run_.SetCloseWhenComplete(false);
    // Ticked while the run goes on, as the status dialog's check box would be.
    on_message_ = [this](uint32_t message, pipeline::CThreadMgr*) {
        if (message == WM_STATUS_OPEN) records_.option.AutoCloseStatusDialog = 1;
    };
    run_.Run();
    // Closed without anybody pressing "閉じる" (the end labels may come after the close).
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), WM_STATUS_CLOSE), 1);
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), WM_STATUS_CLOSE_ACK), 0);
}

TEST_F(Threads, ASkippedFileEndsLikeAStop) {
    // A target equal to the photo's size means the photo is already small enough, so the file is
    // skipped and nothing is written.
    records_.option.MaxSize = static_cast<int32_t>(photo_.size());
    run_.Run();  // the first run: nothing was ever measured, so no stop box
    // The job's last word and the monitor's come in either order.
    std::vector<uint32_t> messages = WithoutRefresh(messages_);
    ASSERT_EQ(messages.size(), 4u);
    // The first two places are fixed. Sorting the rest makes the comparison hold whichever of the
    // last two arrived first.
    std::sort(messages.begin() + 2, messages.end());
    EXPECT_EQ(messages, (std::vector<uint32_t>{WM_STATUS_OPEN, WM_JOB_CANCEL, WM_JOB_FINISHED, WM_STATUS_CLOSE}));
    EXPECT_EQ(recorder_.Texts().size(), 1u);  // the already-small-enough warning only
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));

    // With a full-quality size already recorded, the same skip now ends with the stop box, whose
    // text comes last.
    records_.output.FullQualitySize = 1234;  // as after an earlier run
    recorder_.Clear();
    messages_.clear();
    run_.Run();
    EXPECT_EQ(recorder_.Texts().back(), kStopped);
    EXPECT_EQ(messages_.back(), WM_STATUS_CLOSE);
}

TEST_F(Threads, AStopBeforeTheFirstMeasurementClosesWithoutTheBox) {
    // The first trial is held until the status has closed, so nothing is measured before the stop.
    std::promise<void> closed;
    // Shared, so the copy each trial observer holds can wait on it.
    std::shared_future<void> status_closed = closed.get_future().share();
    run_.SetPrepare([status_closed](pipeline::CThreadMgr& manager) {
        manager.Func->TrialObserver = [status_closed](int32_t, uint64_t) {
            // Waits at most ten seconds, so a run whose status never closes cannot hang the test.
            status_closed.wait_for(std::chrono::seconds(10));
        };
    });
    on_message_ = [&closed](uint32_t message, pipeline::CThreadMgr* manager) {
        // The stop is asked for as soon as the status opens. The promise is fulfilled at the
        // close, which releases the held trial.
        if (message == WM_STATUS_OPEN) manager->OnJobCancel();
        if (message == WM_STATUS_CLOSE) closed.set_value();
    };
    run_.Run();
    EXPECT_TRUE(recorder_.Messages().empty());
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));  // the search honours the stop
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), WM_JOB_FINISHED), 1);
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), WM_STATUS_CLOSE), 1);
}

TEST_F(Threads, AStopAfterTheFirstMeasurementShowsTheBoxOwnedByTheStatusWindow) {
    // Just above the size at the lowest quality: the fine pass counts down from 100 for long
    // enough to be stopped.
    records_.option.FindOptimizeQuality = 0;
    const auto picture = testsupport::DecodeJpeg(photo_);  // what the job will decode
    records_.Prepare(320, 240);
    records_.image.Quality = 1;
    std::vector<uint8_t> buffer(320 * 240 * 3);
    uint64_t smallest = 0;
    // Compresses the decoded picture at quality 1 into memory, leaving its byte size in smallest.
    // A target one byte above that is met only near the bottom of the quality range.
    ASSERT_TRUE(engine::CompressToMemory({}, picture.samples.data(), buffer.data(), buffer.size(), smallest,
                                         records_.settings, records_.context));
    records_.option.MaxSize = static_cast<int32_t>(smallest + 1);
    platform::WindowHandle status;
    on_message_ = [&](uint32_t message, pipeline::CThreadMgr* manager) {
        // Captured at open, so the box's owner can be compared with the status window after the
        // run.
        if (message == WM_STATUS_OPEN) status = records_.context.StatusWindow.Load();
        // A cancel is posted on refreshes only while CancelRequested is still 0, so later
        // refreshes post no more.
        if (message == WM_STATUS_REFRESH && manager && manager->CancelRequested == 0) {
            platform::PostMessage(records_.context.MainWindow, WM_JOB_CANCEL);
        }
    };
    run_.Run();
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kStopped);
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, status);
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));
}

TEST_F(Threads, AFolderRunPutsTheFolderPathsBack) {
    mkdir((dir_ / "in").c_str(), 0755);
    mkdir((dir_ / "out").c_str(), 0755);
    testsupport::WriteFile(dir_ / "in/a.jpg", photo_);
    testsupport::WriteFile(dir_ / "in/b.jpg", photo_);
    // Switches the run to folder input: source and destination are read as folders, and each
    // picture in in/ is written under out/.
    records_.context.InputKind = FolderInput;
    records_.paths.Set(JobPaths::kSource, dir_ / "in");
    records_.paths.Set(JobPaths::kDestination, dir_ / "out");
    run_.Run();
    // No acknowledgement appears here, since closing on completion is left as the fixture has it.
    EXPECT_EQ(WithoutRefresh(messages_), (std::vector<uint32_t>{WM_STATUS_OPEN, WM_JOB_FINISHED, WM_STATUS_CLOSE_LABEL,
                                                                WM_STATUS_COMPLETE, WM_STATUS_CLOSE}));
    EXPECT_EQ(testsupport::ListFolder(dir_ / "out"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    // Both paths must be back to the folders they named before the run.
    EXPECT_EQ(records_.paths.Get(JobPaths::kSource), dir_ / "in");
    EXPECT_EQ(records_.paths.Get(JobPaths::kDestination), dir_ / "out");
    EXPECT_EQ(recorder_.BeepCount(), 1);
}

TEST_F(Threads, AClipboardRunWithoutAPictureEndsAtOnceWithoutBeep) {
    records_.context.InputKind = ClipboardInput;
    // The clipboard marker stands as the source. The test expects no picture on the clipboard, so
    // the run ends at once with a box and no beep.
    records_.paths.Set(JobPaths::kSource, kClipboardMarker);
    run_.Run();
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"クリップボードに画像データがありません"});
    EXPECT_EQ(WithoutRefresh(messages_), (std::vector<uint32_t>{WM_STATUS_OPEN, WM_JOB_FINISHED, WM_STATUS_CLOSE_LABEL,
                                                                WM_STATUS_COMPLETE, WM_STATUS_CLOSE}));
    EXPECT_EQ(recorder_.BeepCount(), 0);
}

TEST_F(Threads, TheRunSetsUpTheImageFromTheSettings) {
    records_.option.GrayScale = 1;
    records_.option.CompMode = kCompOptimizedProgressive;
    records_.option.MaxSize = 3;
    records_.option.MaxSizeUnit = kUnitGB;
    records_.output.FullQualitySize = 777;
    // Only the manager is constructed, with no run, and its construction alone copies the settings
    // into the image.
    pipeline::CThreadMgr manager(&records_.settings, &records_.context);
    EXPECT_EQ(records_.image.Color, 0);
    EXPECT_EQ(records_.image.Progressive, 1);
    EXPECT_EQ(records_.image.Optimize, 0);
    // 3 in the gigabyte unit: 3 × 1073741824 = 3221225472 bytes.
    EXPECT_EQ(records_.image.TargetSize.Load(), 3221225472ull);
    EXPECT_EQ(records_.output.FullQualitySize.Load(), 777u);  // kept from the run before
    EXPECT_EQ(manager.Func->Running.load(), 0);
}

}  // namespace
