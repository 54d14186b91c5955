#include "engine/settings.h"

#include <gtest/gtest.h>

#include "engine/encoder_options.h"
#include "engine/quality_search.h"

namespace {

TEST(Settings, TargetBytesWidenBeforeMultiplying) {
    EXPECT_EQ(engine::TargetBytes(3, engine::kUnitGB), 3221225472ull);
    EXPECT_EQ(engine::TargetBytes(4, engine::kUnitGB), 4294967296ull);
    EXPECT_EQ(engine::TargetBytes(3, 7), 3ull);
    EXPECT_EQ(engine::TargetBytes(100, engine::kUnitKB), 102400ull);
    EXPECT_EQ(engine::TargetBytes(5000, engine::kUnitMB), 5000ull * 1048576ull);
}

TEST(Settings, ModeAndPrecisionBecomeTheEncodersChoices) {
    const struct {
        int32_t mode, dct;
        bool progressive, optimize;
        engine::DctMethod method;
    } cases[] = {
        {0, 0, false, false, engine::DctMethod::Float},       {1, 1, true, false, engine::DctMethod::IntegerSlow},
        {2, 2, false, true, engine::DctMethod::IntegerFast},  {3, 3, true, false, engine::DctMethod::LibraryDefault},
        {9, -1, false, false, engine::DctMethod::LibraryDefault},
    };
    for (const auto& c : cases) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
        option.CompMode = c.mode;
        adv.DCTMethod = c.dct;
        const engine::EncoderOptions options = engine::EncoderOptionsFromSettings(option, adv);
        EXPECT_EQ(options.progressive, c.progressive) << c.mode;
        EXPECT_EQ(options.optimize_coding, c.optimize) << c.mode;
        EXPECT_EQ(options.dct_method, c.method) << c.dct;
    }
}

TEST(Settings, SearchPlanTakesTheCoarsePassAndTheFloor) {
    engine::OptionSettings option = engine::DefaultOptionSettings();
    option.FindOptimizeQuality = 0;
    option.FindOptimizeQualityInterval = 30;
    option.EnableLowestQuality = 1;
    option.LowestQuality = 45;
    const engine::SearchPlan plan = engine::SearchPlanFromSettings(option, 12345);
    EXPECT_EQ(plan.target_bytes, 12345u);
    EXPECT_FALSE(plan.coarse_pass);
    EXPECT_EQ(plan.coarse_step, 30);
    EXPECT_TRUE(plan.floor_enabled);
    EXPECT_EQ(plan.floor_quality, 45);
}

}  // namespace
