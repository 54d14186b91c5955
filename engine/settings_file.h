#pragma once
// The settings records in "Tessavo.ini": sections "Option" and "AdvOption", the keys of the
// settings table (engine/settings_table.h).

#include <optional>
#include <string>
#include <string_view>

#include "engine/profile.h"
#include "engine/report.h"
#include "engine/settings.h"
#include "engine/settings_table.h"

namespace engine {

inline constexpr const char* kSettingsFileName = "Tessavo.ini";

// The settings file of a program started in `directory`: that folder's Tessavo.ini when there is
// one (for portable use and scripts), otherwise ${XDG_CONFIG_HOME:-$HOME/.config}/tessavo/Tessavo.ini,
// whose folder is made when the file is first written. Empty when neither can be named.
std::string SettingsFileFor(const std::string& directory);

struct LoadedSettings {
    Settings settings;
    SettingsFileState file = SettingsFileState::Missing;
};

// Reads the file once and every key from it: absent keys, keys of a file that could not be read,
// and keys that `front_end` does not use take their defaults; every other key is held to its
// range. Quantisation entries that a table's value does not supply stay 0.
LoadedSettings LoadSettings(const std::string& path, FrontEnd front_end);
// Writes every key, keeping the file's other keys, comments, order and line ends, in one
// replacement of the file. False when nothing was written (a file that could not be read is
// never written over; failed writes are not otherwise reported).
bool SaveSettings(const std::string& path, const Settings& settings);

// What the program says before it ends when the coarse step lies outside 1..99 (the value as the
// report's number), or nothing when the value is valid.
std::optional<Report> IntervalCheck(const OptionSettings& option);

// The parsers of the table and sampling values, exposed for the tests of their edge cases.
void ParseQuantTable(std::string_view text, QuantTable& table);
SamplingFactors ParseSampling(std::string_view text);
std::string FormatQuantTable(const QuantTable& table);
std::string FormatSampling(const SamplingFactors& factors);

}  // namespace engine
