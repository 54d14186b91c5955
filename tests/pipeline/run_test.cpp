// A run as a whole: its jobs in order, a stop between images, the end it reports, the read-outs
// it starts from, and the inputs that come through the image loader.

#include "pipeline/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "inputs/susie/plugin_host.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using pipeline::InputKind;
using Status = pipeline::ImageOutcome::Status;
using testsupport::TempDir;

// A clipboard holding a picture of the display's depth, or nothing.
class PictureClipboard : public platform::Clipboard {
public:
    explicit PictureClipboard(std::optional<platform::Bitmap> picture) : picture_(std::move(picture)) {}
    bool HasBitmap() override { return picture_.has_value(); }
    bool Open() override { return true; }
    std::optional<platform::Bitmap> CopyBitmap() override { return picture_; }
    void Close() override {}

private:
    // Returned by value from each CopyBitmap call, so the run never holds a reference into this
    // object.
    std::optional<platform::Bitmap> picture_;
};

// A 32-bit bottom-up bitmap of the picture, as a clipboard gives it.
platform::Bitmap DisplayBitmap(const testsupport::Rgb& picture) {
    // The result is bottom-up with four bytes per pixel; for example, a 64 x 48 picture gives 48
    // rows of 256 bytes, 12288 bytes in all.
    platform::Bitmap bitmap;
    bitmap.width = picture.width;
    bitmap.height = picture.height;
    bitmap.bits_per_pixel = 32;
    // The row-- > 0 form tests first and then decrements, so rows go from height-1 down to 0
    // without the unsigned counter wrapping; a height of 0 gives no rows.
    for (uint32_t row = picture.height; row-- > 0;) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            // The row is widened to size_t before the multiply, so row times width is not computed
            // in 32 bits; 3 is the byte count of an RGB pixel.
            const uint8_t* rgb = picture.pixels.data() + (static_cast<size_t>(row) * picture.width + x) * 3;
            // Each RGB pixel is stored as blue, green, red and a zero pad byte, the order a 32-bit
            // display bitmap uses.
            bitmap.rows.insert(bitmap.rows.end(), {rgb[2], rgb[1], rgb[0], 0});
        }
    }
    return bitmap;
}

class RunTest : public ::testing::Test {
protected:
    RunTest() {
        // The input is encoded at quality 95, and the byte target is half of the file's size, so
        // that file never meets the target as it stands and each run has to search for a lower
        // quality.
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(96, 72, 2), {.quality = 95});
        fixture_.option.MaxSizeUnit = engine::kUnitByte;
        fixture_.option.MaxSize = static_cast<int32_t>(photo_.size() / 2);
    }

    TempDir dir_;
    std::vector<uint8_t> photo_;
    testsupport::RunFixture fixture_;
};

TEST_F(RunTest, AStopEndsTheRunBeforeTheNextImage) {
    std::filesystem::create_directories(dir_ / "in");
    std::filesystem::create_directories(dir_ / "out");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) testsupport::WriteFile(dir_ / ("in/" + std::string(name)), photo_);
    // A stop is asked for at the first progress report, which comes while the first image is being
    // worked on; the remaining inputs should then never start.
    fixture_.observer.on_progress = [this](const pipeline::ImageProgress&) { fixture_.run->RequestStop(); };
    fixture_.RunToEnd(fixture_.Request(InputKind::Folder, dir_ / "in", dir_ / "out"));
    ASSERT_EQ(fixture_.observer.started.size(), 1u);
    // Every input is told: the one the stop caught, and those it kept from starting.
    ASSERT_EQ(fixture_.observer.outcomes.size(), 3u);
    EXPECT_EQ(fixture_.observer.outcomes[0].status, Status::Stopped);
    EXPECT_EQ(fixture_.observer.outcomes[1].status, Status::NotStarted);
    EXPECT_EQ(fixture_.observer.outcomes[2].status, Status::NotStarted);
    EXPECT_EQ(fixture_.observer.outcomes[2].source, dir_ / "in/c.jpg");
    EXPECT_TRUE(testsupport::ListFolder(dir_ / "out").empty());
    EXPECT_EQ(fixture_.observer.finished_count, 1);
    EXPECT_FALSE(fixture_.observer.end.ended_like_stop);
}

// In place, the output takes the input's place only while the input is still the file that was
// read: one put there, or removed, during the search stays as the user left it.
TEST_F(RunTest, AnInputChangedDuringItsWorkIsNeverReplaced) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        const std::string photo = dir_ / "photo.jpg";
        testsupport::WriteFile(photo, photo_);
        testsupport::RunFixture fixture;
        fixture.option = fixture_.option;
        fixture.option.OverWrite = 1;
        bool changed = false;
        fixture.observer.on_progress = [&](const pipeline::ImageProgress&) {
            // std::exchange returns the old flag and sets it, so only the first progress report
            // changes the file and later reports return at once.
            if (std::exchange(changed, true)) return;
            if (removed) {
                std::filesystem::remove(photo);
            } else {
                // The new content is written under another name and renamed over the input, so the
                // input is replaced in one step by a whole, different file.
                testsupport::WriteText(dir_ / "new.jpg", "the user's new photo");
                std::filesystem::rename(dir_ / "new.jpg", photo);
            }
        };
        // OverWrite is 1 and the output path is empty, so the output would take the input's place.
        fixture.RunToEnd(fixture.Request(InputKind::File, photo, ""));
        ASSERT_EQ(fixture.observer.outcomes.size(), 1u);
        EXPECT_EQ(fixture.observer.outcomes[0].status, Status::Skipped);
        EXPECT_EQ(fixture.recorder.Texts(),
                  std::vector<std::string>{"入力のファイルが読み込んだ後に変更されたため書き込みません\n" + photo});
        if (removed) {
            EXPECT_FALSE(testsupport::FileExists(photo));
        } else {
            EXPECT_EQ(testsupport::ReadText(photo), "the user's new photo");
        }
        // Besides the input, nothing remains in the folder: no temporary or partial output, and
        // new.jpg has been consumed by the rename.
        EXPECT_EQ(testsupport::ListFolder(dir_.Path()), removed ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{"photo.jpg"});
    }
}

TEST_F(RunTest, ReadOutsStartFromTheTargetAndThePreviousRunsMeasurement) {
    testsupport::WriteFile(dir_ / "a.jpg", photo_);
    // 123456 is passed as the previous run's measurement and shows up as full_quality_bytes before
    // any trial has run.
    pipeline::Run run(fixture_.Request(InputKind::File, dir_ / "a.jpg", dir_ / "b.jpg"), fixture_.option, fixture_.adv,
                      {}, fixture_.observer, 123456);
    const pipeline::RunProgress before = run.Progress();
    EXPECT_EQ(before.full_quality_bytes, 123456u);
    // The unit is bytes, so the target is MaxSize itself, which is half the photo's size.
    EXPECT_EQ(before.target_bytes, photo_.size() / 2);
    EXPECT_EQ(before.source, dir_ / "a.jpg");
    EXPECT_EQ(before.destination, dir_ / "b.jpg");
    run.Start();
    run.Wait();
    EXPECT_TRUE(run.Finished());
    // The first trial of this run replaced the previous measurement.
    EXPECT_NE(run.Progress().full_quality_bytes, 123456u);
    // The measurement at full quality has to exceed the size the run ended at, because the target
    // is below the input's size.
    EXPECT_GT(run.Progress().full_quality_bytes, run.Progress().current_bytes);
}

TEST_F(RunTest, TheSettingsOfTheStartAreTheRunsOwn) {
    testsupport::WriteFile(dir_ / "a.jpg", photo_);
    pipeline::Run run(fixture_.Request(InputKind::File, dir_ / "a.jpg", dir_ / "b.jpg"), fixture_.option, fixture_.adv,
                      {}, fixture_.observer);
    fixture_.option.GrayScale = 1;  // too late for this run
    run.Start();
    run.Wait();
    // Three components mean the output is in colour, so the later GrayScale = 1 did not reach this
    // run.
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "b.jpg")).components, 3);
}

TEST_F(RunTest, AClipboardPictureIsWrittenUnderTheClipboardMarker) {
    const testsupport::Rgb picture = testsupport::PhotoLike(64, 48, 6);
    // The run gets only a pointer to this local clipboard, so the clipboard must outlive RunToEnd.
    PictureClipboard clipboard(DisplayBitmap(picture));
    fixture_.services.clipboard = &clipboard;
    fixture_.option.MaxSize = 3000;
    const pipeline::Run& run = fixture_.RunToEnd(fixture_.Request(InputKind::Clipboard, "", dir_ / "c.jpg"));
    ASSERT_EQ(fixture_.observer.outcomes.size(), 1u);
    EXPECT_EQ(fixture_.observer.outcomes[0].status, Status::Written);
    // A clipboard input has no path, so both the outcome and the progress name the source by the
    // clipboard marker.
    EXPECT_EQ(fixture_.observer.outcomes[0].source, pipeline::kClipboardSource);
    EXPECT_EQ(run.Progress().source, pipeline::kClipboardSource);
    const auto decoded = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "c.jpg"));
    EXPECT_EQ(decoded.width, 64u);
    EXPECT_LT(testsupport::FileSize(dir_ / "c.jpg"), 3000u);
    EXPECT_TRUE(fixture_.observer.end.information_beep);
}

TEST_F(RunTest, AClipboardWithoutAPictureEndsWithoutTheBeep) {
    // With no picture, HasBitmap is false, so the run finds nothing to read.
    PictureClipboard clipboard(std::nullopt);
    fixture_.services.clipboard = &clipboard;
    fixture_.RunToEnd(fixture_.Request(InputKind::Clipboard, "", dir_ / "c.jpg"));
    const auto messages = fixture_.recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "クリップボードに画像データがありません");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Information);
    EXPECT_EQ(messages[0].owner, nullptr);  // the run's image loader has no window
    ASSERT_EQ(fixture_.observer.outcomes.size(), 1u);
    EXPECT_TRUE(fixture_.observer.outcomes[0].picture_unavailable);
    EXPECT_FALSE(fixture_.observer.end.information_beep);
    EXPECT_FALSE(fixture_.observer.end.ended_like_stop);
    EXPECT_FALSE(testsupport::FileExists(dir_ / "c.jpg"));
}

TEST_F(RunTest, APluginFileTheHostCannotReadEndsWithoutTheBeep) {
    testsupport::PluginFolders folders;
    // The plugin is installed into the program folder before LoadPlugins reads that folder; the
    // host and the folders are locals that must outlive both runs below.
    testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, folders.Program(), "ifbmp.spi");
    inputs::SusiePluginHost host(fixture_.recorder, testsupport::TestPluginCalls());
    // The patterns the host returns are appended to the fixture's, and the host becomes the run's
    // plugin service.
    fixture_.plugin_patterns += host.LoadPlugins({true, folders.Program()});
    fixture_.services.plugins = &host;
    // The text starts with BM but holds no bitmap, so the plugin read fails.
    testsupport::WriteText(dir_ / "broken.bmp", "BM but nothing else");
    fixture_.RunToEnd(fixture_.Request(InputKind::PluginFile, dir_ / "broken.bmp", dir_ / "out.jpg"));
    EXPECT_EQ(fixture_.recorder.Texts(), std::vector<std::string>{"Susieプラグインを介しての画像読み込みに失敗しました"});
    EXPECT_FALSE(fixture_.observer.end.information_beep);
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));

    // A file it reads is written as JPEG.
    fixture_.recorder.Clear();
    testsupport::WriteFile(dir_ / "scan.bmp", testsupport::EncodeBmp(testsupport::PhotoLike(40, 30, 2)));
    // A byte target of 4000 is set for the 40 x 30 bitmap; its JPEG has to decode back at width
    // 40, so the picture is not resized.
    fixture_.option.MaxSize = 4000;
    fixture_.RunToEnd(fixture_.Request(InputKind::PluginFile, dir_ / "scan.bmp", dir_ / "scan.jpg"));
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    EXPECT_TRUE(fixture_.observer.end.information_beep);
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "scan.jpg")).width, 40u);
}

}  // namespace
