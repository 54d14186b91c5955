// Shrinking to fit: the search on the longer side against size rules, the sides of a scaled
// picture, and the resampling in linear light.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/picture_resize.h"
#include "engine/shrink_search.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"

namespace {

using engine::LargestFittingLongSide;
using engine::ShrinkSearchResult;
using engine::SizeFit;

// Size rules: bytes that follow the area, bytes that grow faster than the area in smaller
// pictures (as real ones do), and a cliff the interpolation cannot see coming.
struct SizeRule {
    const char* name;
    uint64_t (*size)(uint32_t side);
};
const SizeRule kRules[] = {
    {"area", [](uint32_t side) { return 600 + uint64_t{side} * side / 4; }},
    {"denser_when_small", [](uint32_t side) { return 600 + static_cast<uint64_t>(std::pow(side, 1.8) * 0.9); }},
    {"cliff", [](uint32_t side) { return side <= 700 ? uint64_t{900} : uint64_t{1} << 40; }},
};

// A size rule's trials, round by round.
struct Rounds {
    std::vector<std::vector<uint32_t>> asked;
    engine::SideTries Tries(uint64_t (*size)(uint32_t), uint64_t target) {
        return [this, size, target](const std::vector<uint32_t>& sides) {
            asked.push_back(sides);
            std::vector<engine::SideTrial> trials;
            for (uint32_t side : sides) trials.push_back({size(side) < target ? SizeFit::Fits : SizeFit::TooLarge, size(side)});
            return trials;
        };
    }
    std::vector<uint32_t> All() const {
        std::vector<uint32_t> all;
        for (const auto& round : asked) all.insert(all.end(), round.begin(), round.end());
        return all;
    }
};

TEST(ShrinkSearch, FindsTheLargestSideThatFitsUnderEverySizeRule) {
    for (const SizeRule& rule : kRules) {
        for (const uint32_t original : {17u, 18u, 1000u, 5640u}) {
            for (const uint64_t target : {uint64_t{700}, uint64_t{5000}, uint64_t{60000}, uint64_t{2000000}}) {
                if (rule.size(16) >= target || rule.size(original) < target) continue;
                Rounds rounds;
                const ShrinkSearchResult result =
                    LargestFittingLongSide(original, target, rule.size(original), 600, rounds.Tries(rule.size, target));
                SCOPED_TRACE(std::string(rule.name) + " " + std::to_string(original) + " " + std::to_string(target));
                ASSERT_EQ(result.status, ShrinkSearchResult::Status::Found);
                EXPECT_LT(rule.size(result.long_side), target);
                EXPECT_GE(rule.size(result.long_side + 1), target);
                // Never the original itself nor below the smallest side, never a side twice, at most
                // two at a time, and no more rounds than about twice a bisection's tries, whatever the
                // rule.
                const std::vector<uint32_t> asked = rounds.All();
                for (size_t i = 0; i < asked.size(); ++i) {
                    EXPECT_LT(asked[i], original);
                    EXPECT_GE(asked[i], engine::kSmallestLongSide);
                    for (size_t j = 0; j < i; ++j) EXPECT_NE(asked[i], asked[j]);
                }
                for (const auto& round : rounds.asked) EXPECT_LE(round.size(), 2u);
                EXPECT_LE(rounds.asked.size(), 2u + 2u * static_cast<size_t>(std::log2(original)));
                EXPECT_EQ(result.sizes_tried, static_cast<int32_t>(asked.size()));
                EXPECT_EQ(result.rounds, static_cast<int32_t>(rounds.asked.size()));
                // Bytes that follow the area are found in a few rounds: mostly the first guess and
                // the side above it, or one more pair.
                if (std::string(rule.name) == "area") {
                    EXPECT_LE(rounds.asked.size(), 3u);
                }
            }
        }
    }
}

TEST(ShrinkSearch, NothingFitsFailuresAndPicturesTooSmallToShrink) {
    Rounds never;
    const auto too_large = [](uint32_t) -> uint64_t { return 5000; };
    const ShrinkSearchResult nothing = LargestFittingLongSide(4000, 1000, 0, 600, never.Tries(too_large, 1000));
    EXPECT_EQ(nothing.status, ShrinkSearchResult::Status::NothingFits);
    // Down to the smallest side, which says so, in a few rounds.
    const std::vector<uint32_t> asked = never.All();
    EXPECT_NE(std::find(asked.begin(), asked.end(), engine::kSmallestLongSide), asked.end());
    EXPECT_LE(never.asked.size(), 2u + static_cast<size_t>(std::log2(4000)));
    Rounds small;
    EXPECT_EQ(LargestFittingLongSide(16, 1000, 0, 600, small.Tries(too_large, 1000)).status,
              ShrinkSearchResult::Status::NothingFits);
    EXPECT_TRUE(small.asked.empty());

    for (int failing_round : {1, 2, 4}) {
        int rounds = 0;
        const ShrinkSearchResult result =
            LargestFittingLongSide(4000, 1000, 0, 600, [&](const std::vector<uint32_t>& sides) {
                std::vector<engine::SideTrial> trials;
                if (++rounds == failing_round) return trials;  // a failure: no answers
                for (uint32_t side : sides) {
                    trials.push_back(side < 700 ? engine::SideTrial{SizeFit::Fits, 900} : engine::SideTrial{SizeFit::TooLarge, 2000});
                }
                return trials;
            });
        EXPECT_EQ(result.status, ShrinkSearchResult::Status::Failed) << failing_round;
        EXPECT_EQ(rounds, failing_round);
    }
}

TEST(PictureResize, SidesKeepTheAspectRatio) {
    const struct {
        uint32_t width, height, long_side, expected_width, expected_height;
    } cases[] = {
        {2560, 1600, 589, 589, 368},  // 368.125
        {1600, 2560, 589, 368, 589},  // portrait
        {3, 2, 16, 16, 11},           // 10.67 rounds up
        {500, 500, 16, 16, 16},       // square
        {10000, 1, 16, 16, 1},        // never below one pixel
    };
    for (const auto& c : cases) {
        const engine::PictureSides sides = engine::SidesForLongSide(c.width, c.height, c.long_side);
        EXPECT_EQ(sides.width, c.expected_width) << c.width << "x" << c.height;
        EXPECT_EQ(sides.height, c.expected_height) << c.width << "x" << c.height;
    }
}

TEST(PictureResize, ResamplesInLinearLightAndKeepsWhatTravelsWithThePicture) {
    // Black and white columns halved: in linear light their mean is half the light, which sRGB
    // codes as 188, not as the 128 that averaging the codes would give.
    testsupport::Rgb stripes{64, 32, std::vector<uint8_t>(64 * 32 * 3)};
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            for (int c = 0; c < 3; ++c) stripes.pixels[(y * 64 + x) * 3 + c] = x % 2 == 0 ? 0 : 255;
        }
    }
    engine::PreparedPicture picture = testsupport::Prepared(stripes);
    picture.markers.x_density = 300;
    picture.markers.icc_profile = {1, 2, 3};
    const std::optional<engine::PreparedPicture> half = engine::ResizePicture(picture, 32, 16);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 32u);
    EXPECT_EQ(half->height, 16u);
    EXPECT_EQ(half->components, 3);
    EXPECT_EQ(half->markers.x_density, 300);
    EXPECT_EQ(half->markers.icc_profile, (std::vector<uint8_t>{1, 2, 3}));
    for (uint32_t y = 2; y < 14; ++y) {
        for (uint32_t x = 2; x < 30; ++x) EXPECT_NEAR(half->Row(y)[x * 3], 188, 2) << x << "," << y;
    }

    // A flat grey picture stays exactly that grey, edges included (they are clamped, not dark).
    engine::PreparedPicture grey;
    grey.width = 37;
    grey.height = 23;
    grey.components = 1;
    grey.samples = platform::TryAllocate(37 * 23);
    std::fill(grey.samples.get(), grey.samples.get() + 37 * 23, 90);
    const std::optional<engine::PreparedPicture> small = engine::ResizePicture(grey, 16, 10);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->components, 1);
    for (uint32_t i = 0; i < 16 * 10; ++i) EXPECT_EQ(small->samples[i], 90) << i;

    EXPECT_FALSE(engine::ResizePicture(grey, 0, 10));
}

// Every vector unit resamples to the same bytes, smaller or larger, colour or grey.
TEST(PictureResize, EveryVectorUnitGivesTheSamePicture) {
    const engine::PreparedPicture colour = testsupport::Prepared(testsupport::PhotoLike(97, 61, 3));
    const engine::PreparedPicture grey = testsupport::Prepared(testsupport::PhotoLike(50, 80, 4), true);
    for (const engine::PreparedPicture* picture : {&colour, &grey}) {
        for (const engine::PictureSides sides : {engine::PictureSides{31, 19}, engine::PictureSides{13, 40},
                                                 engine::PictureSides{150, 90}, engine::PictureSides{1, 1}}) {
            const auto expected = engine::ResizePicture(*picture, sides.width, sides.height, engine::VectorUnit::Portable);
            ASSERT_TRUE(expected);
            for (engine::VectorUnit unit : {engine::VectorUnit::Sse2, engine::VectorUnit::Avx2}) {
                if (!engine::CanRun(unit)) continue;
                const auto resampled = engine::ResizePicture(*picture, sides.width, sides.height, unit);
                ASSERT_TRUE(resampled);
                EXPECT_TRUE(std::equal(expected->samples.get(), expected->samples.get() + expected->RowBytes() * sides.height,
                                       resampled->samples.get()))
                    << picture->components << " channels, " << sides.width << "x" << sides.height;
            }
        }
    }
}

}  // namespace
