#pragma once
// Every user option: the main window's options and the advanced options. All fields are signed
// 32-bit integers (flags: 0 off, non-zero on); the names are the keys of the settings file.
// A default-constructed record is all zeros, as the main window holds it before loading;
// DefaultOptionSettings and DefaultAdvOptionSettings give the values of a first start.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "engine/pixel_limit.h"


namespace engine {

struct SamplingFactors {
    int32_t h = 0;
    int32_t v = 0;
    friend bool operator==(const SamplingFactors&, const SamplingFactors&) = default;
};

struct SimdFlags {
    int32_t MMX = 0;
    int32_t SSE = 0;
    int32_t SSE2 = 0;
    int32_t ThreeDNow = 0;
    friend bool operator==(const SimdFlags&, const SimdFlags&) = default;
};

using QuantTable = std::array<int32_t, 64>;

enum CompModeIndex : int32_t {
    kCompStandard = 0,
    kCompProgressive = 1,
    kCompOptimized = 2,
    kCompOptimizedProgressive = 3,
};

enum MaxSizeUnitIndex : int32_t { kUnitByte = 0, kUnitKB = 1, kUnitMB = 2, kUnitGB = 3 };

struct OptionSettings {
    int32_t CompMode = 0;
    int32_t EnableLowestQuality = 0;
    int32_t LowestQuality = 0;
    int32_t MaxSize = 0;
    int32_t MaxSizeUnit = 0;
    int32_t GrayScale = 0;
    int32_t SearchSubFolder = 0;
    int32_t SaveExif = 0;
    int32_t BitFillMethod = 0;
    int32_t FindOptimizeQuality = 0;
    int32_t FindOptimizeQualityInterval = 0;
    int32_t ToolTip = 0;
    int32_t OverWrite = 0;
    int32_t AutoCloseStatusDialog = 0;
    // Keys of our own, after the others: the most pixels a source may have, so that a small file
    // claiming a huge picture cannot take all the memory.
    int32_t PixelLimit = 0;
    // A picture that no quality brings under the target is made smaller instead (0 or 1), as
    // large as fits at ShrinkQuality (1 to 100).
    int32_t ShrinkToFit = 0;
    int32_t ShrinkQuality = 0;

    friend bool operator==(const OptionSettings&, const OptionSettings&) = default;
};

struct AdvOptionSettings {
    int32_t DCTMethod = 0;
    int32_t SmoothingLevel = 0;
    int32_t CustomQuantizerTable = 0;
    int32_t QuantizerTableType = 0;
    QuantTable QuantizerTableY{};
    QuantTable QuantizerTableCbCr{};
    int32_t ForceBaseline = 0;
    SamplingFactors DownsamplingY;
    SamplingFactors DownsamplingCb;
    SamplingFactors DownsamplingCr;
    // Stored and shown so that settings files keep them; libjpeg-turbo picks its instructions
    // itself, so they change nothing in the output.
    SimdFlags SimdEnabled;
    int32_t NoErrorMessage = 0;
    int32_t NotUseSusie = 0;
    int32_t NotSearchRegistry = 0;

    friend bool operator==(const AdvOptionSettings&, const AdvOptionSettings&) = default;
};

// Both records, as they are loaded and saved together.
struct Settings {
    OptionSettings option;
    AdvOptionSettings adv;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The values a setting can mean, both ends included. The settings table holds each key to its
// range on reading, and the dialogs check what is typed against the same ranges.
struct SettingRange {
    int32_t lowest;
    int32_t highest;
    constexpr bool Holds(int64_t value) const { return value >= lowest && value <= highest; }
    constexpr int32_t Clamp(int64_t value) const {
        return static_cast<int32_t>(std::clamp<int64_t>(value, lowest, highest));
    }
};

inline constexpr SettingRange kQualityRange{0, 100};
inline constexpr SettingRange kShrinkQualityRange{1, 100};
// The coarse step of the search: outside it the program refuses to start rather than guess.
inline constexpr SettingRange kIntervalRange{1, 99};
inline constexpr SettingRange kSmoothingRange{0, 100};
// libjpeg's own limit for a component's factor.
inline constexpr SettingRange kSamplingFactorRange{1, 4};
// What a 16-bit table holds. A step of 0 stays 0 so that a table of nothing but zeros can be
// refused before a run; the encoder takes any 0 left in a table as 1.
inline constexpr SettingRange kQuantStepRange{0, 65535};

// The luminance table of the JPEG standard's annex K with three steps changed (66, 57, 36),
// and its chrominance table unchanged.
extern const QuantTable kDefaultQuantizerTableY;
extern const QuantTable kDefaultQuantizerTableCbCr;

inline constexpr int32_t kDefaultPixelLimitSetting = static_cast<int32_t>(kDefaultPixelLimit);
inline constexpr int32_t kDefaultShrinkQuality = 75;

OptionSettings DefaultOptionSettings();
AdvOptionSettings DefaultAdvOptionSettings();

// The byte factor of a MaxSizeUnit index (1, 1024, 1048576, 1073741824); 1 for any other index.
uint64_t UnitFactor(int32_t unit);
// MaxSize, taken as a signed 32-bit number widened to 64 bits, times the unit's factor.
uint64_t TargetBytes(int32_t max_size, int32_t unit);

}  // namespace engine
