#pragma once
// The settings records in "Tessavo.ini": sections "Option" and "AdvOption", 31 keys.

#include <optional>
#include <string>

#include "engine/profile.h"
#include "engine/settings.h"

namespace engine {

inline constexpr const char* kSettingsFileName = "Tessavo.ini";

// The settings file of a program started in `directory`: that folder's Tessavo.ini when there is
// one (for portable use and scripts), otherwise ${XDG_CONFIG_HOME:-$HOME/.config}/tessavo/Tessavo.ini,
// whose folder is made when the file is first written. Empty when neither can be named.
std::string SettingsFileFor(const std::string& directory);

// Reads every key; absent keys take their defaults. The qualities are held to 0..100 (the shrink
// quality to 1..100) and the pixel limit to a positive count; the rest is taken as written.
// Quantisation entries that the file does not supply keep what the records held.
void LoadSettings(const Profile& profile, OptionSettings& option, AdvOptionSettings& adv);
// Writes every key.
void SaveSettings(Profile& profile, const OptionSettings& option, const AdvOptionSettings& adv);

// The message the program shows before it ends when the coarse step lies outside 1..99, or
// nothing when the value is valid.
std::optional<std::string> IntervalCheckMessage(const OptionSettings& option);

// The parsers of the table and sampling values, exposed for the tests of their edge cases.
void ParseQuantTable(std::string_view text, QuantTable& table);
SamplingFactors ParseSampling(std::string_view text);
std::string FormatQuantTable(const QuantTable& table);
std::string FormatSampling(const SamplingFactors& factors);

}  // namespace engine
