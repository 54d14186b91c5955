/*
 * Reads and writes the settings file through the settings table: each key's field is read, held to
 * its range and stored into the records, or formatted and written back. Quantisation tables and
 * sampling factors travel as text, a comma list and an HxV pair, through parse and format helpers
 * that read back what they write. SettingsFileFor picks which file is used.
 */
#include "engine/settings_file.h"

#include <type_traits>
#include <variant>

#include <unistd.h>

#include "platform/user_folders.h"

namespace engine {
namespace {

// Splits at `separator`, skipping empty pieces (separators in a row or at either end).
template <typename Visit>
void ForEachPiece(std::string_view text, char separator, Visit visit) {
    // Looping while start is at most the size lets a last piece with no trailing separator be
    // visited. For "1,,2" it visits "1" and "2"; for empty text it visits nothing. A visit that
    // returns false ends the walk.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start && !visit(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

}  // namespace

std::string SettingsFileFor(const std::string& directory) {
    const std::string local = directory + "/" + kSettingsFileName;
    // A settings file in the given directory wins when it exists; otherwise the user's config
    // folder holds it. With no config folder, the local path is returned even though it is absent,
    // or an empty string when the directory is empty too.
    if (!directory.empty() && access(local.c_str(), F_OK) == 0) return local;
    const std::string config = platform::UserConfigFolder();
    if (config.empty()) return directory.empty() ? std::string() : local;
    return config + "/tessavo/" + kSettingsFileName;
}

void ParseQuantTable(std::string_view text, QuantTable& table) {
    size_t next = 0;
    ForEachPiece(text, ',', [&](std::string_view piece) {
        // Fills from index 0 and stops after the 64th value. A shorter list leaves the later
        // entries as they were, which is zero in a freshly loaded record.
        table[next++] = ParseLeadingInt(piece);
        return next < table.size();  // values beyond the 64th are ignored
    });
}

SamplingFactors ParseSampling(std::string_view text) {
    SamplingFactors factors;
    int index = 0;
    ForEachPiece(text, 'x', [&](std::string_view piece) {
        (index == 0 ? factors.h : factors.v) = ParseLeadingInt(piece);
        return ++index < 2;
    });
    return factors;
}

std::string FormatQuantTable(const QuantTable& table) {
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(table[i]);
    }
    return text;
}

std::string FormatSampling(const SamplingFactors& factors) {
    return std::to_string(factors.h) + "x" + std::to_string(factors.v);
}

namespace {

void ReadKey(const Profile& profile, const SettingKey& key, Settings& settings) {
    std::visit(
        [&](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, NumberField>) {
                field.set(settings, HoldToRange(key, profile.GetProfileInt(key.section, key.name, field.fallback)));
            } else if constexpr (std::is_same_v<Field, TextField>) {
                field.at(settings) = profile.GetProfileString(key.section, key.name, field.fallback);
            } else if constexpr (std::is_same_v<Field, TableField>) {
                QuantTable& table = field.at(settings);
                // The fallback is the default table formatted as text, so a missing key parses
                // back to the default. Every step is then clamped to the key's range.
                ParseQuantTable(profile.GetProfileString(key.section, key.name, FormatQuantTable(*field.fallback)), table);
                for (int32_t& step : table) step = key.range.Clamp(step);
            } else {
                SamplingFactors& factors = field.at(settings);
                factors = ParseSampling(profile.GetProfileString(key.section, key.name, FormatSampling(field.fallback)));
                // Both factors are clamped to the key's range; with a 1..4 range, "0x9" becomes
                // 1x4.
                factors = {key.range.Clamp(factors.h), key.range.Clamp(factors.v)};
            }
        },
        key.field);
}

void WriteKey(Profile& profile, const SettingKey& key, const Settings& settings) {
    std::visit(
        [&](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, NumberField>) {
                profile.WriteProfileInt(key.section, key.name, field.get(settings));
            } else if constexpr (std::is_same_v<Field, TextField>) {
                profile.WriteProfileString(key.section, key.name, field.get(settings));
            } else if constexpr (std::is_same_v<Field, TableField>) {
                profile.WriteProfileString(key.section, key.name, FormatQuantTable(field.get(settings)));
            } else {
                profile.WriteProfileString(key.section, key.name, FormatSampling(field.get(settings)));
            }
        },
        key.field);
}

}  // namespace

LoadedSettings LoadSettings(const std::string& path, FrontEnd front_end) {
    const Profile profile(path);
    LoadedSettings loaded;
    loaded.file = profile.State();
    // Zero-filled, as the main window holds the records before loading: a short table string
    // leaves the rest of its table 0.
    for (const SettingKey& key : SettingsTable()) {
        // The other program's keys take their defaults, whatever the file says.
        if (key.ReadBy(front_end)) ReadKey(profile, key, loaded.settings);
        else SetToDefault(key, loaded.settings);
    }
    return loaded;
}

bool SaveSettings(const std::string& path, const Settings& settings) {
    Profile profile(path);
    // When the profile reports the file unreadable, false comes back before any key is written.
    // Every table key is written, including those LoadSettings does not read for this front end.
    if (!profile.Readable()) return false;
    for (const SettingKey& key : SettingsTable()) WriteKey(profile, key, settings);
    return profile.Save();
}

std::optional<Report> IntervalCheck(const OptionSettings& option) {
    const int32_t interval = option.FindOptimizeQualityInterval;
    // Values from 1 to 99 pass. A value such as 0 or 100 yields an interval_out_of_range report
    // carrying that value in number.
    if (kIntervalRange.Holds(interval)) return std::nullopt;
    Report report = ReportOf(Reason::interval_out_of_range);
    report.number = interval;
    return report;
}

}  // namespace engine
