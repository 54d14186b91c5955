// A set of pictures under one budget, against a brute-force oracle: every picture's output size at
// every quality from a full compression of its decoded pixels, and the count-down done by hand over
// their sums. The run must find the same common quality, write each picture at it (or at its own
// answer under a per-file target, or keep it when it would not shrink) and nothing at all when no
// quality reaches the budget or a stop comes first.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/encoder_options.h"
#include "engine/picture_resize.h"
#include "engine/shrink_search.h"
#include "pipeline/run.h"
#include "tests/support/full_compression.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using pipeline::ImageOutcome;
using pipeline::SetOutcome;
using Status = ImageOutcome::Status;

struct Photo {
    std::string name;
    std::vector<uint8_t> file;
    std::vector<uint64_t> stream_bytes;  // at qualities 0 to 100
};

// The settings a case changes.
struct SearchSettings {
    bool coarse = true;
    int32_t step = 25;
    bool floor = false;
    int32_t floor_quality = 0;
};

// The count-down as a person would do it on paper: 100; the coarse steps down to the first that
// fits; one by one from the step above it; never below the lowest quality.
struct OracleEnd {
    bool fits = false;
    int32_t quality = 0;
};
template <typename Size>
OracleEnd CountDownByHand(const SearchSettings& settings, uint64_t target, Size size) {
    if (size(0) >= target) return {false, 0};
    int32_t start = 100;
    if (settings.coarse) {
        int32_t q = 100;
        while (size(q) >= target) q -= settings.step;
        start = std::min(q + settings.step, 100);
    }
    const int32_t lowest = settings.floor ? settings.floor_quality : 0;
    if (settings.floor && size(lowest) >= target) return {false, lowest};
    for (int32_t q = start;; --q) {
        if (size(q) < target) return {true, q};
        if (q <= lowest) return {false, q};
    }
}

struct Case {
    const char* name;
    // The budget as a share of the files' total, and the per-file target as a share of the
    // largest file (0: none).
    double budget_share;
    double per_file_share = 0;
    SearchSettings settings = {};
    // A picture that is already small: its file is written at this low quality.
    int small_file_quality = 0;
    bool expect_fits = true;
    // A stop comes as the first picture starts, before the quality can be known.
    bool stop_first = false;
    // Out of reach at every quality, with shrinking to fit.
    bool shrink = false;
};

class SetSearch : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "in");
        std::filesystem::create_directories(dir_ / "out");
        fixture_.option.MaxSizeUnit = engine::kUnitByte;
        fixture_.option.SaveExif = 1;
        fixture_.option.TotalSizeTarget = 1;
        const SearchSettings& settings = GetParam().settings;
        fixture_.option.FindOptimizeQuality = settings.coarse;
        fixture_.option.FindOptimizeQualityInterval = settings.step;
        fixture_.option.EnableLowestQuality = settings.floor;
        fixture_.option.LowestQuality = settings.floor_quality;
        const engine::EncoderOptions options = engine::EncoderOptionsFromSettings(fixture_.option, fixture_.adv);
        const struct {
            uint32_t width, height, seed;
            int quality;
        } pictures[] = {{176, 120, 1, 95}, {144, 144, 2, 92}, {200, 96, 3, 97},
                        {128, 128, 4, GetParam().small_file_quality != 0 ? GetParam().small_file_quality : 90}};
        for (const auto& picture : pictures) {
            Photo photo;
            photo.name = "p" + std::to_string(picture.seed) + ".jpg";
            const testsupport::Rgb pixels = testsupport::PhotoLike(picture.width, picture.height, picture.seed);
            photo.file = testsupport::EncodeJpeg(pixels, {.quality = picture.quality, .leading_segments = {exif_}});
            testsupport::WriteFile(dir_ / ("in/" + photo.name), photo.file);
            // What the run decodes, compressed in full at every quality.
            const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(photo.file);
            for (int q = 0; q <= 100; ++q) {
                photo.stream_bytes.push_back(
                    testsupport::CompressInFull(decoded.samples, decoded.width, decoded.height, 3, options, q).bytes.size());
            }
            photos_.push_back(std::move(photo));
        }
    }

    // A picture's stream at a quality as libjpeg takes it (at most 0 acts as 1).
    static uint64_t StreamAt(const Photo& photo, int32_t q) { return photo.stream_bytes[std::clamp(q, 1, 100)]; }

    // The picture's own answer under the per-file target, and whether it is over it at the floor.
    OracleEnd OwnAnswer(const Photo& photo, uint64_t per_file) const {
        if (per_file == 0) return {true, 100};
        const uint64_t stream_target = per_file - exif_.size();
        return CountDownByHand(GetParam().settings, stream_target, [&](int32_t q) { return StreamAt(photo, q); });
    }

    struct Output {
        bool copy;
        uint64_t bytes;
    };
    Output OutputAt(const Photo& photo, int32_t q, uint64_t per_file) const {
        const OracleEnd own = OwnAnswer(photo, per_file);
        const int32_t quality = std::min(q, own.quality);
        const bool without_exif = !own.fits && quality == own.quality;
        const uint64_t written = StreamAt(photo, quality) + (without_exif ? 0 : exif_.size());
        if (photo.file.size() <= written) return {true, photo.file.size()};
        return {false, written};
    }

    uint64_t SumAt(int32_t q, uint64_t per_file) const {
        uint64_t sum = 0;
        for (const Photo& photo : photos_) sum += OutputAt(photo, q, per_file).bytes;
        return sum;
    }

    uint64_t FilesTotal() const {
        uint64_t total = 0;
        for (const Photo& photo : photos_) total += photo.file.size();
        return total;
    }

    const SetOutcome& RunSet(uint64_t budget, uint64_t per_file) {
        fixture_.option.MaxSize = static_cast<int32_t>(budget);
        pipeline::RunOptions options;
        options.images_in_flight = 2;
        options.cores = 2;
        options.per_file_bytes = per_file;
        run_ = std::make_unique<pipeline::Run>(fixture_.Request(pipeline::InputKind::Folder, dir_ / "in", dir_ / "out"),
                                               fixture_.option, fixture_.adv, fixture_.services, fixture_.observer, 0,
                                               options);
        run_->Start();
        run_->Wait();
        EXPECT_TRUE(fixture_.observer.end.set.has_value());
        if (!fixture_.observer.end.set) fixture_.observer.end.set.emplace();
        return *fixture_.observer.end.set;
    }

    // The set's output at the shrink quality when its largest picture's longer side is `side`.
    uint64_t ShrunkSum(uint32_t side, uint32_t largest, int32_t quality) const {
        uint64_t sum = 0;
        for (const Photo& photo : photos_) sum += StreamAt(Shrunk(photo, side, largest), quality) + exif_.size();
        return sum;
    }
    // A picture made smaller by the set's factor, with its stream's size at every quality.
    Photo Shrunk(const Photo& photo, uint32_t side, uint32_t largest) const {
        const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(photo.file);
        const auto [width, height] = pipeline::ShrunkSides(decoded.width, decoded.height, {side, largest});
        const std::optional<engine::PreparedPicture> resized =
            engine::ResizePicture(testsupport::Prepared({decoded.width, decoded.height, decoded.samples}), width, height);
        EXPECT_TRUE(resized.has_value());
        Photo shrunk;
        if (!resized) return shrunk;
        const std::vector<uint8_t> samples(resized->samples.get(), resized->samples.get() + resized->RowBytes() * height);
        const engine::EncoderOptions options = engine::EncoderOptionsFromSettings(fixture_.option, fixture_.adv);
        for (int q = 0; q <= 100; ++q) {
            shrunk.stream_bytes.push_back(testsupport::CompressInFull(samples, width, height, 3, options, q).bytes.size());
        }
        return shrunk;
    }

    // Out of reach at every quality: with shrinking, the largest common factor at which the set
    // fits at the shrink quality (one pixel more on the largest picture does not), then the
    // count-down on the shrunk set, never below that quality; or nothing at all when not even
    // the smallest size fits.
    void CheckShrunk(uint64_t budget) {
        fixture_.option.ShrinkToFit = 1;
        const int32_t quality = fixture_.option.ShrinkQuality;
        const SetOutcome& set = RunSet(budget, 0);
        ASSERT_EQ(fixture_.observer.outcomes.size(), photos_.size());
        const uint32_t largest = 200;  // the 200 x 96 picture's longer side
        if (!GetParam().expect_fits) {
            EXPECT_EQ(set.status, SetOutcome::Status::Unreachable);
            EXPECT_TRUE(testsupport::ListFolder(dir_ / "out").empty());
            EXPECT_GE(ShrunkSum(engine::kSmallestLongSide, largest, quality), budget);
            return;
        }
        ASSERT_EQ(set.status, SetOutcome::Status::Fits);
        EXPECT_EQ(set.shrunk_from.width, largest);
        const uint32_t side = set.shrunk_to.width;
        EXPECT_LT(ShrunkSum(side, largest, quality), budget);
        EXPECT_GE(ShrunkSum(side + 1, largest, quality), budget);
        std::vector<Photo> shrunk;
        for (const Photo& photo : photos_) shrunk.push_back(Shrunk(photo, side, largest));
        SearchSettings settings = GetParam().settings;
        settings.floor = true;
        settings.floor_quality = quality;
        const OracleEnd expected = CountDownByHand(settings, budget, [&](int32_t q) {
            uint64_t sum = 0;
            for (const Photo& photo : shrunk) sum += StreamAt(photo, q) + exif_.size();
            return sum;
        });
        ASSERT_TRUE(expected.fits);
        EXPECT_EQ(set.quality, expected.quality);
        for (size_t i = 0; i < photos_.size(); ++i) {
            const ImageOutcome& outcome = fixture_.observer.outcomes[i];
            EXPECT_EQ(outcome.status, Status::Written);
            EXPECT_EQ(outcome.quality, expected.quality);
            EXPECT_EQ(outcome.size, StreamAt(shrunk[i], expected.quality) + exif_.size());
            EXPECT_FALSE(outcome.shrunk_to.Empty());
        }
    }

    testsupport::TempDir dir_;
    std::vector<uint8_t> exif_ = testsupport::ExifSegment(90);
    std::vector<Photo> photos_;
    testsupport::RunFixture fixture_;
    std::unique_ptr<pipeline::Run> run_;
};

TEST_P(SetSearch, FindsTheQualityTheCountDownByHandFinds) {
    const Case& c = GetParam();
    const uint64_t budget = static_cast<uint64_t>(static_cast<double>(FilesTotal()) * c.budget_share);
    uint64_t largest = 0;
    for (const Photo& photo : photos_) largest = std::max<uint64_t>(largest, photo.file.size());
    const uint64_t per_file = static_cast<uint64_t>(static_cast<double>(largest) * c.per_file_share);
    const OracleEnd expected = CountDownByHand(c.settings, budget, [&](int32_t q) { return SumAt(q, per_file); });
    if (c.shrink) {
        ASSERT_FALSE(expected.fits) << "no quality may reach the budget for a shrink to be asked for";
        return CheckShrunk(budget);
    }
    ASSERT_EQ(expected.fits, c.expect_fits) << "the case does not show what it is named for";

    if (c.stop_first) {
        fixture_.observer.on_started = [this](const pipeline::ImageJob&) { run_->RequestStop(); };
    }
    const SetOutcome& set = RunSet(budget, per_file);
    EXPECT_EQ(set.budget_bytes, budget);
    ASSERT_EQ(fixture_.observer.outcomes.size(), photos_.size());
    if (c.stop_first) {
        EXPECT_EQ(set.status, SetOutcome::Status::Stopped);
        EXPECT_TRUE(testsupport::ListFolder(dir_ / "out").empty());
        for (const ImageOutcome& outcome : fixture_.observer.outcomes) {
            EXPECT_TRUE(outcome.status == Status::Stopped || outcome.status == Status::NotStarted);
        }
        return;
    }
    EXPECT_EQ(set.pictures, photos_.size());
    EXPECT_EQ(set.quality, expected.quality);
    EXPECT_EQ(set.total_bytes, SumAt(expected.quality, per_file));
    if (!expected.fits) {
        EXPECT_EQ(set.status, SetOutcome::Status::Unreachable);
        EXPECT_TRUE(testsupport::ListFolder(dir_ / "out").empty());
        for (const ImageOutcome& outcome : fixture_.observer.outcomes) {
            EXPECT_EQ(outcome.status, Status::Failed);
            EXPECT_EQ(outcome.report.reason, engine::Reason::set_unreachable);
        }
        // Said once for the set, with the total at the lowest quality tried.
        ASSERT_EQ(fixture_.recorder.Texts().size(), 1u);
        EXPECT_NE(fixture_.recorder.Texts()[0].find("品質 " + std::to_string(expected.quality) + " での合計サイズ"),
                  std::string::npos);
        return;
    }
    EXPECT_EQ(set.status, SetOutcome::Status::Fits);
    EXPECT_LT(set.total_bytes, budget);
    EXPECT_TRUE(fixture_.recorder.Texts().empty());
    bool copied = false, capped = false;
    for (size_t i = 0; i < photos_.size(); ++i) {
        SCOPED_TRACE(photos_[i].name);
        const ImageOutcome& outcome = fixture_.observer.outcomes[i];
        const Output output = OutputAt(photos_[i], expected.quality, per_file);
        const std::string written = dir_ / ("out/" + photos_[i].name);
        EXPECT_EQ(testsupport::FileSize(written), output.bytes);
        EXPECT_EQ(outcome.size, output.bytes);
        if (output.copy) {
            copied = true;
            EXPECT_EQ(outcome.status, Status::Unchanged);
            EXPECT_EQ(testsupport::ReadFile(written), photos_[i].file);
        } else {
            const OracleEnd own = OwnAnswer(photos_[i], per_file);
            capped = capped || own.quality < expected.quality;
            EXPECT_EQ(outcome.quality, std::min(expected.quality, own.quality));
            if (per_file != 0 && own.fits) {
                EXPECT_LT(output.bytes, per_file);
            }
        }
    }
    // What each case is there to show.
    EXPECT_TRUE(copied || c.small_file_quality == 0);
    EXPECT_TRUE(capped || c.per_file_share == 0);
    EXPECT_TRUE(!c.settings.floor || expected.quality >= c.settings.floor_quality);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetSearch,
    ::testing::Values(Case{"AHalf", 0.5}, Case{"AFifth", 0.2},
                      Case{"WithoutTheCoarsePass", 0.3, 0, {.coarse = false}},
                      Case{"AFineCoarseStep", 0.35, 0, {.step = 7}},
                      Case{"ASmallFileStaysAsItIs", 0.6, 0, {}, 30},
                      Case{"APerFileTargetLowersOne", 0.6, 0.45},
                      Case{"TheLowestQualityHolds", 0.7, 0, {.floor = true, .floor_quality = 60}},
                      Case{"BelowTheLowestQualityIsOutOfReach", 0.1, 0, {.floor = true, .floor_quality = 60}, 0, false},
                      Case{"BelowQualityZeroIsOutOfReach", 0.02, 0, {}, 0, false},
                      Case{"AStopBeforeTheQualityIsKnownWritesNothing", 0.5, 0, {}, 0, true, true},
                      Case{"OutOfReachTheSetIsShrunkByOneFactor", 0.16, 0, {}, 0, true, false, true},
                      Case{"NotEvenTheSmallestSizeIsInReach", 0.004, 0, {}, 0, false, false, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
