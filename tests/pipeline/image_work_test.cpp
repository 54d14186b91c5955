#include <gtest/gtest.h>

#include "engine/jpeg/encoder.h"
#include "pipeline/exif_ctrl.h"
#include "pipeline/thread_func.h"
#include "tests/support/job_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::WM_JOB_CANCEL;
using engine::WM_JOB_FINISHED;
using engine::WM_STATUS_CLOSE_LABEL;
using engine::WM_STATUS_COMPLETE;
using pipeline::ImageOutcome;
using testsupport::TempDir;

const std::vector<uint32_t> kEndMessages = {WM_JOB_FINISHED, WM_STATUS_CLOSE_LABEL, WM_STATUS_COMPLETE};
const std::vector<uint32_t> kSkipMessages = {WM_JOB_CANCEL, WM_JOB_FINISHED};

class ImageWork : public ::testing::Test {
protected:
    ImageWork() {
        exif_ = testsupport::ExifSegment(300);  // 310 bytes with its marker
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(160, 120, 5), {.quality = 95, .leading_segments = {exif_}});
        testsupport::WriteFile(Source(), photo_);
        fixture_.records.paths.Set(engine::JobPaths::kSource, Source());
        fixture_.records.paths.Set(engine::JobPaths::kDestination, Output());
        fixture_.records.option.MaxSizeUnit = engine::kUnitByte;
    }
    std::string Source() const { return dir_ / "photo.jpg"; }
    std::string Output() const { return dir_ / "out.jpg"; }
    void Target(uint64_t bytes) { fixture_.records.option.MaxSize = static_cast<int32_t>(bytes); }
    pipeline::CThreadFunc& Job() {
        pipeline::CThreadFunc& job = fixture_.Prepare();
        job.EndPause = std::chrono::milliseconds(0);
        return job;
    }

    TempDir dir_;
    std::vector<uint8_t> exif_;
    std::vector<uint8_t> photo_;
    testsupport::JobFixture fixture_;
};

TEST_F(ImageWork, AFileAlreadySmallEnoughIsSkippedAndEndsTheJobLikeAStop) {
    Target(photo_.size());  // equal counts as small enough
    Job().ProcessSingleJpeg();
    const auto messages = fixture_.recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " + Source() +
                                    "\n画像ファイルサイズ\t: " + std::to_string(photo_.size()) +
                                    " Byte\n上限サイズ\t: " + std::to_string(photo_.size()) + " Byte");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, fixture_.window.Handle());
    EXPECT_EQ(fixture_.Posted(), kSkipMessages);
    EXPECT_EQ(fixture_.recorder.BeepCount(), 0);
    EXPECT_FALSE(testsupport::FileExists(Output()));
    ASSERT_EQ(fixture_.outcomes.size(), 1u);
    EXPECT_EQ(fixture_.outcomes[0].kind, ImageOutcome::kSkipped);
}

TEST_F(ImageWork, NoErrorMessageSkipsSilently) {
    Target(photo_.size() + 5);
    fixture_.records.adv.NoErrorMessage = 1;
    Job().ProcessSingleJpeg();
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    EXPECT_EQ(fixture_.Posted(), kSkipMessages);
}

TEST_F(ImageWork, AnExifBlockLargerThanTheTargetSkipsTheFile) {
    fixture_.records.option.SaveExif = 1;
    Target(309);
    Job().ProcessSingleJpeg();
    EXPECT_EQ(fixture_.recorder.Texts(),
              std::vector<std::string>{"Exif情報を保持するためには最低 310 Byte 以上が必要です\n\nExif情報保持の設定を"
                                       "無効にするか目的サイズを大きくしてください\n処理はスキップされます"});
    EXPECT_EQ(fixture_.Posted(), kSkipMessages);
    EXPECT_FALSE(testsupport::FileExists(Output()));
}

TEST_F(ImageWork, AnExifBlockAsLargeAsTheTargetLeavesNothingForThePicture) {
    fixture_.records.option.SaveExif = 1;
    Target(310);
    Job().ProcessSingleJpeg();
    EXPECT_EQ(fixture_.recorder.Texts(), std::vector<std::string>{"最大圧縮率でも目的サイズ以下にできません\n画像を"
                                                                  "縮小するかパラメータを変更してください"});
    EXPECT_EQ(fixture_.records.output.TargetSize.Load(), 0u);
    EXPECT_EQ(fixture_.records.output.ExifSize.Load(), 310u);
    EXPECT_EQ(fixture_.Posted(), kEndMessages);
    EXPECT_EQ(fixture_.recorder.BeepCount(), 1);
    EXPECT_FALSE(testsupport::FileExists(Output()));
}

TEST_F(ImageWork, AFileThatCannotBeDecodedFailsAtTheWrite) {
    std::vector<uint8_t> garbage(5000, 0x55);
    garbage[0] = 0xFF, garbage[1] = 0xD8;
    testsupport::WriteFile(Source(), garbage);
    Target(1000);
    Job().ProcessSingleJpeg();
    const auto messages = fixture_.recorder.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Tessavo Core Error");
    EXPECT_EQ(messages[1].text, "Jpegファイルの作成に失敗しました\n" + Output());
    EXPECT_EQ(fixture_.Posted(), kEndMessages);
    EXPECT_FALSE(testsupport::FileExists(Output()));
    EXPECT_EQ(fixture_.outcomes.at(0).kind, ImageOutcome::kFailed);
}

TEST_F(ImageWork, OverwriteCarriesTheExifReadBeforeTheSearch) {
    fixture_.records.option.SaveExif = 1;
    fixture_.records.paths.Set(engine::JobPaths::kDestination, Source());  // the file is written over itself
    const uint64_t target = photo_.size() * 6 / 10;
    Target(target);
    Job().ProcessSingleJpeg();
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    const std::vector<uint8_t> written = testsupport::ReadFile(Source());
    EXPECT_LE(written.size(), target);
    ASSERT_GT(written.size(), 2 + exif_.size());
    EXPECT_TRUE(std::equal(exif_.begin(), exif_.end(), written.begin() + 2));
    EXPECT_EQ(testsupport::DecodeJpeg(written).width, 160u);
    EXPECT_EQ(fixture_.records.output.ExifSize.Load(), 310u);
    ASSERT_EQ(fixture_.outcomes.size(), 1u);
    EXPECT_EQ(fixture_.outcomes[0].kind, ImageOutcome::kWritten);
    EXPECT_EQ(fixture_.outcomes[0].size, written.size());
    EXPECT_EQ(testsupport::ListFolder(dir_.Path()), std::vector<std::string>{"photo.jpg"});
}

TEST_F(ImageWork, TheLowestQualityResultCarriesNoExif) {
    fixture_.records.option.SaveExif = 1;
    fixture_.records.option.EnableLowestQuality = 1;
    fixture_.records.option.LowestQuality = 95;
    Target(photo_.size() / 3);
    Job().ProcessSingleJpeg();
    ASSERT_TRUE(testsupport::FileExists(Output()));
    EXPECT_EQ(pipeline::CExifCtrl({}).FindExif(Output()), 0u);
    EXPECT_EQ(fixture_.outcomes.at(0).kind, ImageOutcome::kWrittenOverTarget);
    EXPECT_EQ(fixture_.outcomes.at(0).quality, 95);
}

TEST_F(ImageWork, ACancelDuringTheSearchWritesNothing) {
    fixture_.records.option.SaveExif = 1;
    fixture_.records.option.FindOptimizeQuality = 0;
    Target(photo_.size() / 4);
    pipeline::CThreadFunc& job = Job();
    job.TrialObserver = [&job](int32_t quality, uint64_t) {
        if (quality == 98) job.Cancel = 1;
    };
    job.ProcessSingleJpeg();
    EXPECT_FALSE(testsupport::FileExists(Output()));
    EXPECT_EQ(fixture_.outcomes.at(0).kind, ImageOutcome::kStopped);
    EXPECT_EQ(fixture_.Posted(), kEndMessages);
}

TEST_F(ImageWork, AFolderFileGetsTheFullTargetBackAndPostsNothing) {
    fixture_.records.option.SaveExif = 1;
    Target(photo_.size() / 2);
    pipeline::CThreadFunc& job = Job();
    job.ProcessFolderJpeg();
    EXPECT_EQ(fixture_.records.image.TargetSize.Load(), photo_.size() / 2);
    EXPECT_EQ(fixture_.records.output.TargetSize.Load(), photo_.size() / 2 - 310);
    EXPECT_TRUE(fixture_.Posted().empty());
    EXPECT_LE(testsupport::FileSize(Output()), photo_.size() / 2);
}

TEST(PluginOutputNames, TheExtensionAfterTheLastDotBecomesJpg) {
    const struct {
        const char* name;
        const char* jpeg;
    } cases[] = {{"a.bmp", "a.jpg"}, {"scan.tiff", "scan.jpg"}, {"p.pi", "p.jpg"},
                 {"noext", "noext.jpg"}, {"x.y.png", "x.y.jpg"}, {"trailing.", "trailing.jpg"}};
    for (const auto& c : cases) EXPECT_EQ(pipeline::JpegNameFor(c.name), c.jpeg);
}

}  // namespace
