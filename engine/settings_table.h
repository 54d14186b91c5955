#pragma once
// Every key of "Tessavo.ini" in one table, in the order a first save writes them: its section and
// name, its type, its default, the range it is held to on reading, and which program uses it.
// Loading, saving and the defaults of a fresh file are all this table.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "engine/settings.h"

namespace engine {

enum class SettingType {
    Number,  // a count: out of range, held to the nearer end (or the default, or left to a check)
    Flag,    // 0 or 1; any other number is on
    Choice,  // an index into a list: out of range, the default
    Table,   // 64 quantisation steps "s0,s1,...", each held to the range
    Pair,    // sampling factors "HxV", each held to the range
    Text,    // a word, kept as written (its reader says what it does with one it does not know)
};

// What reading does with a number outside the range.
enum class OutOfRange {
    Clamp,    // the nearer end
    Default,  // the key's default
    Kept,     // kept as written: a start check refuses it with its own message
};

enum class UsedBy {
    BothPrograms,
    DesktopOnly,  // the window's own (tool tips, the status dialog, the dialog's shown table, SIMD boxes)
};

enum class FrontEnd { Desktop, CommandLine };

// Where a key's value lives in the records. Numbers, flags and choices are read and written as
// 32-bit numbers whatever the field's type.
struct NumberField {
    int32_t fallback;
    int32_t (*get)(const Settings&);
    void (*set)(Settings&, int32_t);
};
struct TableField {
    const QuantTable* fallback;
    QuantTable& (*at)(Settings&);
    const QuantTable& (*get)(const Settings&);
};
struct PairField {
    SamplingFactors fallback;
    SamplingFactors& (*at)(Settings&);
    const SamplingFactors& (*get)(const Settings&);
};

struct TextField {
    const char* fallback;
    std::string& (*at)(Settings&);
    const std::string& (*get)(const Settings&);
};

struct SettingKey {
    std::string_view section;
    std::string_view name;  // as the file spells it
    SettingType type;
    SettingRange range;  // of the number; of each step of a table, each factor of a pair
    OutOfRange out_of_range;
    UsedBy used_by;
    std::variant<NumberField, TableField, PairField, TextField> field;

    bool ReadBy(FrontEnd front_end) const { return used_by == UsedBy::BothPrograms || front_end == FrontEnd::Desktop; }
};

std::span<const SettingKey> SettingsTable();

// A number as the key holds it on reading (flags become 0 or 1).
int32_t HoldToRange(const SettingKey& key, int32_t value);

void SetToDefault(const SettingKey& key, Settings& settings);
// Every key at its default: the records of a first start.
Settings DefaultSettings();

}  // namespace engine
