// Whether a profile is sRGB, judged by its three colorants: profiles as real sRGB profiles store
// them, each colorant moved on its own, and values on either side of the tolerance.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/icc_profile.h"
#include "tests/support/pictures.h"

namespace {

using testsupport::Xyz;

// A colorant as a profile stores it: three s15Fixed16 numbers.
Xyz Stored(int32_t x, int32_t y, int32_t z) { return {x / 65536.0, y / 65536.0, z / 65536.0}; }

struct Colorants {
    Xyz red, green, blue;
};

// The sRGB IEC 61966-2.1 profile that most cameras and editors embed.
const Colorants kIec61966 = {Stored(0x6FA2, 0x38F5, 0x0390), Stored(0x6299, 0xB785, 0x18DA),
                             Stored(0x24A0, 0x0F84, 0xB6CF)};
// LittleCMS's own sRGB (cmsCreate_sRGBProfile), adapted with Bradford: up to 0.0002 away from the
// other in the fourth decimal.
const Colorants kLittleCms = {Stored(0x6FA0, 0x38F5, 0x0390), Stored(0x6297, 0xB787, 0x18D9),
                              Stored(0x249F, 0x0F84, 0xB6C3)};
// sRGB's primaries adapted to D50, as the standard's tables round them.
const Colorants kSrgbD50 = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};

bool IsSrgb(const Colorants& c) { return engine::IsSrgbProfile(testsupport::IccProfile(c.red, c.green, c.blue)); }

// `base` with one number of one colorant moved by `by`.
Colorants Moved(const Colorants& base, int colorant, int component, double by) {
    Colorants moved = base;
    Xyz* colorants[3] = {&moved.red, &moved.green, &moved.blue};
    (*colorants[colorant])[component] += by;
    return moved;
}

TEST(IccColorants, RealSrgbProfilesAreSrgb) {
    EXPECT_TRUE(IsSrgb(kIec61966));
    EXPECT_TRUE(IsSrgb(kLittleCms));
    EXPECT_TRUE(IsSrgb(kSrgbD50));
}

// Each of the nine numbers is compared: a profile that differs from sRGB in a single one, by a
// little more than the tolerance, is not sRGB; by a little less, it is.
TEST(IccColorants, EveryNumberOfEveryColorantCounts) {
    const char* names[3] = {"red", "green", "blue"};
    for (int colorant = 0; colorant < 3; ++colorant) {
        for (int component = 0; component < 3; ++component) {
            SCOPED_TRACE(std::string(names[colorant]) + " " + "XYZ"[component]);
            for (const double sign : {1.0, -1.0}) {
                // 0.00105 and 0.00095 stay on their sides of 0.001 after rounding to 1/65536.
                EXPECT_FALSE(IsSrgb(Moved(kSrgbD50, colorant, component, sign * 0.00105)));
                EXPECT_TRUE(IsSrgb(Moved(kSrgbD50, colorant, component, sign * 0.00095)));
                // A real profile moved further than its own rounding and the tolerance together.
                EXPECT_FALSE(IsSrgb(Moved(kIec61966, colorant, component, sign * 0.0015)));
            }
        }
    }
}

// A profile with two of sRGB's colorants and Adobe RGB's third is not sRGB, whichever the third.
TEST(IccColorants, ProfilesThatShareSomeColorantsWithSrgbAreNot) {
    const Colorants adobe = {testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue};
    EXPECT_FALSE(IsSrgb(adobe));
    EXPECT_FALSE(IsSrgb({kIec61966.red, kIec61966.green, adobe.blue}));
    EXPECT_FALSE(IsSrgb({kIec61966.red, adobe.green, kIec61966.blue}));
    EXPECT_FALSE(IsSrgb({adobe.red, kIec61966.green, kIec61966.blue}));
}

}  // namespace
