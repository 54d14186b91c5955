/*
 * Checks how stored settings become what the encoder uses: a byte target from a count and a unit,
 * the encoder's scan, table and DCT choices, the quality search's plan, and the check
 * FindUnusableSetting that refuses a setting before a run starts. The sampling test runs a real
 * encode of a synthetic photograph for every case and requires the check to refuse exactly the
 * cases the encode fails on, giving the encode's error text. Table refusals are checked by kind
 * alone, and they carry an empty library message.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "engine/quality_search.h"
#include "engine/settings_check.h"
#include "tests/support/prepared.h"

namespace {

TEST(Settings, TargetBytesWidenBeforeMultiplying) {
    // 3 GB is 3 × 1073741824 = 3221225472, which still fits in 32 unsigned bits; the 4 GB case
    // below does not, and a 32-bit product would wrap to 0 there.
    EXPECT_EQ(engine::TargetBytes(3, engine::kUnitGB), 3221225472ull);
    EXPECT_EQ(engine::TargetBytes(4, engine::kUnitGB), 4294967296ull);
    // With 7 as the unit the count comes back unchanged: 3 bytes.
    EXPECT_EQ(engine::TargetBytes(3, 7), 3ull);
    EXPECT_EQ(engine::TargetBytes(100, engine::kUnitKB), 102400ull);
    // 5000 × 1048576 = 5242880000 is past 32 bits, so this case also needs the product formed in
    // 64 bits.
    EXPECT_EQ(engine::TargetBytes(5000, engine::kUnitMB), 5000ull * 1048576ull);
}

TEST(Settings, ModeAndPrecisionBecomeTheEncodersChoices) {
    // Mode 0 gives neither progressive scans nor optimised tables, 1 and 3 give progressive scans,
    // 2 gives optimised tables and 9 gives neither; DCT index 0 is float, 1 slow integer, 2 fast
    // integer, and both 3 and -1 fall to the library default.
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
        // Values the settings file never gives, as records may still hold them.
        option.CompMode = static_cast<engine::CompModeIndex>(c.mode);
        adv.DCTMethod = static_cast<engine::DctMethodIndex>(c.dct);
        // Both settings records go in together, so each case checks the scan choice, the table
        // choice and the DCT method from one call.
        const engine::EncoderOptions options = engine::EncoderOptionsFromSettings(option, adv);
        EXPECT_EQ(options.progressive, c.progressive) << c.mode;
        EXPECT_EQ(options.optimize_coding, c.optimize) << c.mode;
        EXPECT_EQ(options.dct_method, c.method) << c.dct;
    }
}

TEST(Settings, SearchPlanTakesTheCoarsePassAndTheFloor) {
    engine::OptionSettings option = engine::DefaultOptionSettings();
    option.FindOptimizeQuality = false;
    option.FindOptimizeQualityInterval = 30;
    option.EnableLowestQuality = true;
    option.LowestQuality = 45;
    // The byte target 12345 is passed straight through; the coarse pass is off yet its step of 30
    // is still carried, and the quality floor is on at 45.
    const engine::SearchPlan plan = engine::SearchPlanFromSettings(option, 12345);
    EXPECT_EQ(plan.target_bytes, 12345u);
    EXPECT_FALSE(plan.coarse_pass);
    EXPECT_EQ(plan.coarse_step, 30);
    EXPECT_TRUE(plan.floor_enabled);
    EXPECT_EQ(plan.floor_quality, 45);
}

// The check before a run refuses exactly the sampling factors with which a real compression of a
// photograph fails, once, with libjpeg's own words; a grey run uses the luminance pair alone.
TEST(Settings, SamplingFactorsARunCannotUseAreFoundBeforeItStarts) {
    using F = engine::SamplingFactors;
    // "Ten blocks" is 4×2 luminance blocks plus one per chrominance, 10 per MCU, and passes;
    // "eleven blocks" is 8 + 2 + 1 = 11 and is refused. Grey cases look only at the luminance
    // pair, so a zero or 4x4 chrominance pair passes there, while a luminance factor of 5 is
    // refused in both colour and grey.
    const struct {
        const char* what;
        F y, cb, cr;
        bool grey;
        bool refused;
    } cases[] = {
        {"defaults", {2, 2}, {1, 1}, {1, 1}, false, false},
        {"4:4:4", {1, 1}, {1, 1}, {1, 1}, false, false},
        {"luminance 3x1", {3, 1}, {1, 1}, {1, 1}, false, false},
        {"ten blocks", {4, 2}, {1, 1}, {1, 1}, false, false},
        {"a factor of no multiple", {2, 2}, {3, 1}, {1, 1}, false, true},
        {"eleven blocks", {4, 2}, {2, 1}, {1, 1}, false, true},
        {"all 4x4", {4, 4}, {4, 4}, {4, 4}, false, true},
        {"all 4x4, grey", {4, 4}, {4, 4}, {4, 4}, true, false},
        {"chrominance 0", {2, 2}, {0, 1}, {1, 1}, false, true},
        {"chrominance 0, grey", {2, 2}, {0, 1}, {1, 1}, true, false},
        {"luminance 5", {5, 1}, {1, 1}, {1, 1}, false, true},
        {"luminance 5, grey", {5, 1}, {1, 1}, {1, 1}, true, true},
    };
    // One 48x40 picture serves all cases; each case prepares it as grey or colour to match the
    // run.
    const testsupport::Rgb photo = testsupport::PhotoLike(48, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::OptionSettings option = engine::DefaultOptionSettings();
        engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
        option.GrayScale = c.grey;
        adv.DownsamplingY = c.y;
        adv.DownsamplingCb = c.cb;
        adv.DownsamplingCr = c.cr;
        const engine::EncodedStream stream = engine::EncodeJpeg(
            testsupport::Prepared(photo, c.grey), engine::EncoderOptionsFromSettings(option, adv), 75);
        // The real encode at quality 75 must fail exactly in the refused cases, and its error text
        // is what the check has to give.
        EXPECT_EQ(stream.ok, !c.refused) << stream.error;
        const std::optional<engine::SettingsRefusal> refusal = engine::FindUnusableSetting(option, adv);
        ASSERT_EQ(refusal.has_value(), c.refused);
        if (!refusal) continue;
        EXPECT_EQ(refusal->setting, engine::UnusableSetting::SamplingFactors);
        // The message must match the failed encode's error word for word.
        EXPECT_EQ(refusal->library_message, stream.error);
    }
    // A zero vertical factor in the Cr pair is refused with this message, and no encode is run to
    // find it.
    engine::AdvOptionSettings bogus = engine::DefaultAdvOptionSettings();
    bogus.DownsamplingCr = {1, 0};
    EXPECT_EQ(engine::FindUnusableSetting(engine::DefaultOptionSettings(), bogus)->library_message,
              "Bogus sampling factors");
}

// A custom table without a single step gives every quality the same stream: the search could only
// call the target unreachable. It is refused before the run; a table that is not used is not.
TEST(Settings, CustomTablesWithoutAStepAreFoundBeforeARunStarts) {
    // The only nonzero step is the last entry, 1, which is enough for the table to count as having
    // a step.
    engine::QuantTable one_step{};
    one_step[63] = 1;
    // Every step is -4, none of them at least one, so this table has no step either.
    engine::QuantTable below_one{};
    below_one.fill(-4);
    const struct {
        const char* what;
        bool custom;
        bool grey;
        engine::QuantTable luminance;
        engine::QuantTable chrominance;
        // The refusal each case expects, or none; when both tables are zero, the luminance table
        // is the one named.
        std::optional<engine::UnusableSetting> refused;
    } cases[] = {
        {"defaults", true, false, engine::kDefaultQuantizerTableY, engine::kDefaultQuantizerTableCbCr, std::nullopt},
        {"zero luminance", true, false, {}, engine::kDefaultQuantizerTableCbCr, engine::UnusableSetting::LuminanceTable},
        {"zero chrominance", true, false, engine::kDefaultQuantizerTableY, {}, engine::UnusableSetting::ChrominanceTable},
        {"both zero", true, false, {}, {}, engine::UnusableSetting::LuminanceTable},
        {"steps below one", true, false, below_one, engine::kDefaultQuantizerTableCbCr,
         engine::UnusableSetting::LuminanceTable},
        {"zero chrominance, grey", true, true, engine::kDefaultQuantizerTableY, {}, std::nullopt},
        {"zero luminance, grey", true, true, {}, engine::kDefaultQuantizerTableCbCr, engine::UnusableSetting::LuminanceTable},
        {"one step each", true, false, one_step, one_step, std::nullopt},
        {"zero tables not used", false, false, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
        option.GrayScale = c.grey;
        adv.CustomQuantizerTable = c.custom;
        adv.QuantizerTableY = c.luminance;
        adv.QuantizerTableCbCr = c.chrominance;
        const std::optional<engine::SettingsRefusal> refusal = engine::FindUnusableSetting(option, adv);
        // Presence is compared for every case; the kind and the empty library message are checked
        // only where both sides have a refusal.
        EXPECT_EQ(refusal.has_value(), c.refused.has_value()) << c.what;
        if (refusal && c.refused) {
            EXPECT_EQ(refusal->setting, *c.refused) << c.what;
            EXPECT_TRUE(refusal->library_message.empty()) << c.what;
        }
    }
}

}  // namespace
