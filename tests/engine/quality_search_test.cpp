#include "engine/quality_search.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/jpeg/encoder.h"
#include "platform/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::RunRecords;
using testsupport::TempDir;

constexpr const char* kTooLargeEvenAtZero =
    "最大圧縮率でも目的サイズ以下にできません\n画像を縮小するかパラメータを変更してください";
constexpr const char* kLowestReached = "目的サイズ以上ですが品質の下限値に達したため処理を中止します";

class QualitySearch : public ::testing::Test {
protected:
    QualitySearch() : picture_(testsupport::PhotoLike(96, 72, 3)) {
        run_.paths.Set(engine::JobPaths::kDestination, dir_ / "out.jpg");
        run_.context.StatusWindow = platform::WindowHandle{42};
    }

    // The stream size at every quality 0..100 for the current settings.
    std::map<int, uint64_t> Sizes() {
        std::map<int, uint64_t> sizes;
        run_.Prepare(picture_.width, picture_.height);
        std::vector<uint8_t> buffer(picture_.pixels.size());
        for (int q = 0; q <= 100; ++q) {
            run_.image.Quality = q;
            uint64_t size = 0;
            EXPECT_TRUE(engine::CompressToMemory({}, picture_.pixels.data(), buffer.data(), buffer.size(), size,
                                                 run_.settings, run_.context));
            sizes[q] = size;
        }
        return sizes;
    }

    int Search(uint64_t target, const uint8_t* pixels) {
        run_.Prepare(picture_.width, picture_.height);
        run_.image.TargetSize = target;
        run_.output.TargetSize = target;
        engine::JobState job(&run_.settings, &run_.context);
        job.TrialObserver = [this, &job](int32_t quality, uint64_t) {
            trials_.push_back(quality);
            if (cancel_at_ && quality == *cancel_at_ && trials_.size() > 3) job.Cancel = 1;
        };
        return engine::CompressToTargetSize(pixels, job);
    }
    int Search(uint64_t target) { return Search(target, picture_.pixels.data()); }

    // The first quality, counting down from `start`, whose size is below the target.
    static int FirstFitting(const std::map<int, uint64_t>& sizes, int start, uint64_t target) {
        for (int q = start; q > 0; --q) {
            if (sizes.at(q) < target) return q;
        }
        return 0;
    }
    static std::vector<int> CountDown(int from, int to) {
        std::vector<int> qualities;
        for (int q = from; q >= to; --q) qualities.push_back(q);
        return qualities;
    }
    static std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    uint64_t WrittenSize() const { return testsupport::FileSize(dir_ / "out.jpg"); }
    bool Written() const { return testsupport::FileExists(dir_ / "out.jpg"); }

    TempDir dir_;
    testsupport::Rgb picture_;
    RunRecords run_;
    platform::MessageRecorder recorder_;
    std::vector<int> trials_;
    std::optional<int> cancel_at_;
};

TEST_F(QualitySearch, FullQualityFitsWritesAtOneHundred) {
    const auto sizes = Sizes();
    EXPECT_EQ(Search(sizes.at(100) + 1), engine::kSearchFinished);
    EXPECT_EQ(trials_, (std::vector<int>{100, 0, 100, 100}));
    EXPECT_EQ(WrittenSize(), sizes.at(100));
    EXPECT_EQ(run_.output.Quality.Load(), 100);
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(QualitySearch, LowestQualityTrialComesBeforeTheFinePass) {
    const auto sizes = Sizes();
    run_.option.EnableLowestQuality = 1;
    run_.option.LowestQuality = 40;
    EXPECT_EQ(Search(sizes.at(100) + 1), engine::kSearchFinished);
    EXPECT_EQ(trials_, (std::vector<int>{100, 0, 100, 40, 100}));
}

TEST_F(QualitySearch, SizeEqualToTheTargetAtZeroDoesNotFit) {
    const auto sizes = Sizes();
    EXPECT_EQ(Search(sizes.at(0)), engine::kSearchFailed);
    EXPECT_EQ(trials_, (std::vector<int>{100, 0}));
    EXPECT_FALSE(Written());
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kTooLargeEvenAtZero);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, (platform::WindowHandle{42}));
}

TEST_F(QualitySearch, NoErrorMessageSilencesOnlyTheWarnings) {
    const auto sizes = Sizes();
    run_.adv.NoErrorMessage = 1;
    EXPECT_EQ(Search(sizes.at(0)), engine::kSearchFailed);
    EXPECT_TRUE(recorder_.Messages().empty());
    // The write failure is still reported.
    run_.paths.Set(engine::JobPaths::kDestination, dir_ / "missing/out.jpg");
    EXPECT_EQ(Search(sizes.at(100) + 1), engine::kSearchFailed);
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"Jpegファイルの作成に失敗しました\n" + (dir_ / "missing/out.jpg")});
}

TEST_F(QualitySearch, CoarsePassThenCountDownFromItsLastMiss) {
    const auto sizes = Sizes();
    ASSERT_LT(sizes.at(50), sizes.at(75));
    const uint64_t target = (sizes.at(50) + sizes.at(75)) / 2 + 1;
    const int expected = FirstFitting(sizes, 75, target);
    EXPECT_EQ(Search(target), engine::kSearchFinished);
    EXPECT_EQ(trials_, Concat({100, 0, 100, 75, 50}, CountDown(75, expected)));
    EXPECT_EQ(WrittenSize(), sizes.at(expected));
    EXPECT_LT(WrittenSize(), target);
    EXPECT_EQ(run_.output.Quality.Load(), expected);
    EXPECT_EQ(run_.output.CurrentSize.Load(), sizes.at(expected));
}

TEST_F(QualitySearch, IntervalShapesTheCoarsePass) {
    const auto sizes = Sizes();
    run_.option.FindOptimizeQualityInterval = 30;
    const uint64_t target = sizes.at(60) - 1;  // 100, 70, 40, ... until one fits
    std::vector<int> coarse = {100};
    int q = 100;
    while (sizes.at(std::max(q, 1)) >= target) coarse.push_back(q -= 30);
    coarse.erase(coarse.begin());
    const int start = std::min(q + 30, 100);
    const int expected = FirstFitting(sizes, start, target);
    EXPECT_EQ(Search(target), engine::kSearchFinished);
    EXPECT_EQ(trials_, Concat(Concat({100, 0, 100}, coarse), CountDown(start, expected)));
}

TEST_F(QualitySearch, WithoutCoarsePassTheFinePassStartsAtOneHundred) {
    const auto sizes = Sizes();
    run_.option.FindOptimizeQuality = 0;
    const uint64_t target = sizes.at(80);
    const int expected = FirstFitting(sizes, 100, target);
    EXPECT_EQ(Search(target), engine::kSearchFinished);
    EXPECT_EQ(trials_, Concat({100, 0}, CountDown(100, expected)));
}

TEST_F(QualitySearch, LowestQualityTooLargeWritesItAndSays10002) {
    const auto sizes = Sizes();
    run_.option.EnableLowestQuality = 1;
    run_.option.LowestQuality = 60;
    EXPECT_EQ(Search(sizes.at(60)), engine::kSearchAtLowestQuality);
    EXPECT_EQ(trials_.back(), 60);
    EXPECT_EQ(WrittenSize(), sizes.at(60));
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{kLowestReached});
    EXPECT_EQ(run_.output.Quality.Load(), 60);
}

TEST_F(QualitySearch, LowestQualityThatFitsBoundsTheResultFromBelow) {
    const auto sizes = Sizes();
    run_.option.EnableLowestQuality = 1;
    run_.option.LowestQuality = 60;
    EXPECT_EQ(Search(sizes.at(60) + 1), engine::kSearchFinished);
    EXPECT_GE(run_.output.Quality.Load(), 60);
    EXPECT_LT(WrittenSize(), sizes.at(60) + 1);
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(QualitySearch, CancelInTheFinePassWritesNothingAndKeepsTheLastPublication) {
    const auto sizes = Sizes();
    run_.option.FindOptimizeQuality = 0;
    cancel_at_ = 97;
    EXPECT_EQ(Search(sizes.at(5)), engine::kSearchFinished);
    EXPECT_EQ(trials_, (std::vector<int>{100, 0, 100, 99, 98, 97}));
    EXPECT_FALSE(Written());
    EXPECT_EQ(run_.output.Quality.Load(), 97);
    EXPECT_EQ(run_.output.CurrentSize.Load(), sizes.at(97));
}

TEST_F(QualitySearch, PublishedSizesIncludeTheExifBlock) {
    const auto sizes = Sizes();
    const uint64_t exif = 1234;
    run_.Prepare(picture_.width, picture_.height);
    const uint64_t target = sizes.at(90);
    run_.image.TargetSize = target;
    run_.output.ExifSize = exif;
    engine::JobState job(&run_.settings, &run_.context);
    std::vector<std::pair<int, uint64_t>> seen;
    job.TrialObserver = [&](int32_t, uint64_t) { seen.push_back({run_.output.Quality.Load(), run_.output.CurrentSize.Load()}); };
    EXPECT_EQ(engine::CompressToTargetSize(picture_.pixels.data(), job), engine::kSearchFinished);
    EXPECT_EQ(run_.output.FullQualitySize.Load(), sizes.at(100) + exif);
    // The publication of the trial at 0 is what the first coarse trial finds; the last fine
    // trial's publication stays after the search.
    EXPECT_EQ(seen.at(2), (std::pair<int, uint64_t>{0, sizes.at(0) + exif}));
    const int final_quality = run_.output.Quality.Load();
    EXPECT_EQ(run_.output.CurrentSize.Load(), sizes.at(final_quality) + exif);
}

TEST_F(QualitySearch, CustomTablesEitherFitAtTheStartOrNotAtAll) {
    run_.adv.CustomQuantizerTable = 1;
    const auto sizes = Sizes();
    for (int q = 0; q <= 100; ++q) ASSERT_EQ(sizes.at(q), sizes.at(100));
    EXPECT_EQ(Search(sizes.at(100) + 1), engine::kSearchFinished);
    EXPECT_EQ(run_.image.Quality, 100);
    EXPECT_EQ(WrittenSize(), sizes.at(100));
    trials_.clear();
    std::remove((dir_ / "out.jpg").c_str());
    EXPECT_EQ(Search(sizes.at(100)), engine::kSearchFailed);
    EXPECT_FALSE(Written());
}

TEST_F(QualitySearch, WithoutPixelsTheFinalWriteFails) {
    EXPECT_EQ(Search(1000, nullptr), engine::kSearchFailed);
    EXPECT_FALSE(Written());
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"Jpegファイルの作成に失敗しました\n" + (dir_ / "out.jpg")});
    EXPECT_EQ(recorder_.Messages()[0].style.icon, platform::MessageIcon::Error);
    EXPECT_EQ(run_.output.CurrentSize.Load(), 0u);
    EXPECT_EQ(run_.output.FullQualitySize.Load(), 0u);
}

TEST_F(QualitySearch, EveryTrialRefusedEndsInTheWriteFailure) {
    run_.adv.DownsamplingCb = {3, 1};
    testsupport::WriteText(dir_ / "out.jpg", "previous output");
    EXPECT_EQ(Search(1000), engine::kSearchFailed);
    const auto texts = recorder_.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(recorder_.Messages().front().title, "Tessavo Core Error");
    EXPECT_EQ(texts.back(), "Jpegファイルの作成に失敗しました\n" + (dir_ / "out.jpg"));
    EXPECT_EQ(testsupport::ReadText(dir_ / "out.jpg"), "previous output");
}

TEST_F(QualitySearch, SearchBufferThatCannotBeHadStopsTheSearch) {
    run_.Prepare(0xFFFFFFFFu, 0xFFFFFFFFu);
    engine::JobState job(&run_.settings, &run_.context);
    EXPECT_EQ(engine::CompressToTargetSize(picture_.pixels.data(), job), engine::kSearchFailed);
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"メモリ不足のためバッファを確保できません\n処理を中止します"});
    EXPECT_FALSE(Written());
}

TEST_F(QualitySearch, GrayscaleSearchWritesTheGreyStream) {
    run_.option.GrayScale = 1;
    const auto sizes = Sizes();
    const uint64_t target = sizes.at(70);
    const int expected = FirstFitting(sizes, 75, target);
    EXPECT_EQ(Search(target), engine::kSearchFinished);
    EXPECT_EQ(WrittenSize(), sizes.at(expected));
}

}  // namespace
