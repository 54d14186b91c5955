#pragma once
// Every user option: the main window's options and the advanced options. Flags are bools,
// choices the indexes of their lists, the rest 32-bit numbers; the names are the keys of the
// settings file, which holds each as a number (flags 0 or 1). A default-constructed record is all
// zeros, as the main window holds it before loading; DefaultOptionSettings and
// DefaultAdvOptionSettings give the values of a first start.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/pixel_limit.h"


namespace engine {

struct SamplingFactors {
    int32_t h = 0;
    int32_t v = 0;
    friend bool operator==(const SamplingFactors&, const SamplingFactors&) = default;
};

struct SimdFlags {
    bool MMX = false;
    bool SSE = false;
    bool SSE2 = false;
    bool ThreeDNow = false;
    friend bool operator==(const SimdFlags&, const SimdFlags&) = default;
};

using QuantTable = std::array<int32_t, 64>;

enum CompModeIndex : int32_t {
    kCompStandard = 0,
    kCompProgressive = 1,
    kCompOptimized = 2,
    kCompOptimizedProgressive = 3,
};

// The modes as the command line and the library name them, in the order of their indexes.
inline constexpr std::array<const char*, 4> kCompModeNames{"standard", "progressive", "optimized",
                                                           "optimized-progressive"};

enum MaxSizeUnitIndex : int32_t { kUnitByte = 0, kUnitKB = 1, kUnitMB = 2, kUnitGB = 3 };

// How the low bits of a 5-bit channel are filled when it is widened to 8 bits.
enum BitFillIndex : int32_t { kBitFillZeros = 0, kBitFillRepeated = 1 };

enum DctMethodIndex : int32_t { kDctFloat = 0, kDctIntegerSlow = 1, kDctIntegerFast = 2 };

// The table the advanced settings dialog shows.
enum QuantizerTableIndex : int32_t { kLuminanceTable = 0, kChrominanceTable = 1 };

struct OptionSettings {
    CompModeIndex CompMode = kCompStandard;
    bool EnableLowestQuality = false;
    int32_t LowestQuality = 0;
    int32_t MaxSize = 0;
    MaxSizeUnitIndex MaxSizeUnit = kUnitByte;
    bool GrayScale = false;
    bool SearchSubFolder = false;
    bool SaveExif = false;
    BitFillIndex BitFillMethod = kBitFillZeros;
    bool FindOptimizeQuality = false;
    int32_t FindOptimizeQualityInterval = 0;
    bool ToolTip = false;
    bool OverWrite = false;
    bool AutoCloseStatusDialog = false;
    // Keys of our own, after the others: the most pixels a source may have, so that a small file
    // claiming a huge picture cannot take all the memory.
    int32_t PixelLimit = 0;
    // A picture that no quality brings under the target is made smaller instead, as large as
    // fits at ShrinkQuality (1 to 100).
    bool ShrinkToFit = false;
    int32_t ShrinkQuality = 0;
    // The target is the budget of all the outputs of a run together (a folder, several files):
    // one common quality for all of them.
    bool TotalSizeTarget = false;
    // The desktop program's language: "auto" (the user's UI languages), "ja", "en", or the code of
    // another catalogue.
    std::string Language;

    friend bool operator==(const OptionSettings&, const OptionSettings&) = default;
};

struct AdvOptionSettings {
    DctMethodIndex DCTMethod = kDctFloat;
    int32_t SmoothingLevel = 0;
    bool CustomQuantizerTable = false;
    QuantizerTableIndex QuantizerTableType = kLuminanceTable;
    QuantTable QuantizerTableY{};
    QuantTable QuantizerTableCbCr{};
    bool ForceBaseline = false;
    SamplingFactors DownsamplingY;
    SamplingFactors DownsamplingCb;
    SamplingFactors DownsamplingCr;
    // Stored and shown so that settings files keep them; libjpeg-turbo picks its instructions
    // itself, so they change nothing in the output.
    SimdFlags SimdEnabled;
    bool NoErrorMessage = false;
    bool NotUseSusie = false;
    bool NotSearchRegistry = false;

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
