#pragma once
// Whether a run's settings can make a JPEG at all, found once before the run starts instead of
// failing every picture the same way: sampling factors that libjpeg refuses (a factor outside
// 1..4, a factor the others are no multiple of, more than ten blocks in an MCU), or a custom
// quantisation table without a single step, whose every quality gives the same stream.

#include <optional>
#include <string>

#include "engine/settings.h"

namespace engine {

enum class UnusableSetting {
    SamplingFactors,   // "Downsampling Y", "Downsampling Cb", "Downsampling Cr" together
    LuminanceTable,    // "QuantizerTableY"
    ChrominanceTable,  // "QuantizerTableCbCr"
};

struct SettingsRefusal {
    UnusableSetting setting;
    // libjpeg's own message for the sampling factors it refuses; empty for a table.
    std::string library_message;
};

// The first setting the run cannot use, or nothing when every picture can be coded. A grey run
// uses only the luminance factors and table.
std::optional<SettingsRefusal> FindUnusableSetting(const OptionSettings& option, const AdvOptionSettings& adv);

// The keys of "Tessavo.ini" that hold the setting, as a person finds them in the file ("Downsampling
// Y, Downsampling Cb, Downsampling Cr"; a grey run's factors are the luminance ones alone).
std::string SettingKeys(UnusableSetting setting, bool grey);

}  // namespace engine
