/*
 * Builds one constant table of every settings key, plus the helpers that read it. Each entry pairs
 * a key's section, name, type, range, out-of-range rule and users with a field made by NumberAt,
 * TableAt, PairAt or TextAt. Such a field holds a default and captureless lambdas that reach the
 * member through a fixed path of member pointers. SettingsTable hands the table out, HoldToRange
 * applies a key's rule to a number read for it, and SetToDefault and DefaultSettings write the
 * defaults into a Settings record.
 */
#include "engine/settings_table.h"

#include <limits>
#include <type_traits>

namespace engine {
namespace {

// A field is named by its path of members from the records: &Settings::adv, &AdvOptionSettings::SimdEnabled,
// &SimdFlags::MMX. The fold applies them in turn.
template <auto... path>
constexpr NumberField NumberAt(int32_t fallback) {
    // Both lambdas capture nothing, so they convert to the plain function pointers NumberField
    // holds. The left fold applies the path in order: for <kAdv, &AdvOptionSettings::SimdEnabled,
    // &SimdFlags::MMX> it is ((settings.*kAdv).*SimdEnabled).*MMX. Reading turns whatever type the
    // member has into int32_t.
    return {fallback, [](const Settings& settings) { return static_cast<int32_t>((settings .* ... .* path)); },
            [](Settings& settings, int32_t value) {
                // auto& binds the member itself, so the write lands in the record; decltype(field)
                // is then a reference type, which remove_reference_t strips so that the cast names
                // the member's own type.
                auto& field = (settings .* ... .* path);
                field = static_cast<std::remove_reference_t<decltype(field)>>(value);
            }};
}

// The key keeps only a pointer to the default table, and SetToDefault copies what it points at, so
// that table must outlive the keys; at gives the record's table for writing, get the same table
// read-only.
template <auto... path>
constexpr TableField TableAt(const QuantTable* fallback) {
    return {fallback, [](Settings& settings) -> QuantTable& { return (settings .* ... .* path); },
            [](const Settings& settings) -> const QuantTable& { return (settings .* ... .* path); }};
}

// The default factors are held by value in the key and copied into the record by SetToDefault.
template <auto... path>
constexpr PairField PairAt(SamplingFactors fallback) {
    return {fallback, [](Settings& settings) -> SamplingFactors& { return (settings .* ... .* path); },
            [](const Settings& settings) -> const SamplingFactors& { return (settings .* ... .* path); }};
}

// The default is a C string; assigning it to the record's std::string copies its characters.
template <auto... path>
constexpr TextField TextAt(const char* fallback) {
    return {fallback, [](Settings& settings) -> std::string& { return (settings .* ... .* path); },
            [](const Settings& settings) -> const std::string& { return (settings .* ... .* path); }};
}

// The first step of every path: Option keys start at Settings::option, AdvOption keys at
// Settings::adv.
constexpr auto kOption = &Settings::option;
constexpr auto kAdv = &Settings::adv;
// The views name string literals, so they stay valid as long as the table does.
constexpr std::string_view kOptionSection = "Option";
constexpr std::string_view kAdvSection = "AdvOption";

// HoldToRange turns any nonzero flag into 1 before it looks at a range.
constexpr SettingRange kFlagRange{0, 1};
// With Clamp, a negative MaxSize reads as 0.
constexpr SettingRange kCountRange{0, std::numeric_limits<int32_t>::max()};
// PixelLimit uses Default, so 0 or a negative value gives kDefaultPixelLimitSetting rather than 1.
constexpr SettingRange kPixelLimitRange{1, std::numeric_limits<int32_t>::max()};
// The five Choice keys use these ranges, all with Default: for example, a BitFillMethod outside
// kBitFillZeros..kBitFillRepeated reads as kBitFillZeros.
constexpr SettingRange kCompModeRange{kCompStandard, kCompOptimizedProgressive};
constexpr SettingRange kUnitRange{kUnitByte, kUnitGB};
constexpr SettingRange kBitFillRange{kBitFillZeros, kBitFillRepeated};
constexpr SettingRange kDctMethodRange{kDctFloat, kDctIntegerFast};
constexpr SettingRange kTableTypeRange{kLuminanceTable, kChrominanceTable};

using enum SettingType;
using enum OutOfRange;
using enum UsedBy;

// The Option keys, then the AdvOption keys, in the order of a first save; keys of our own after
// the others of their section. A size below 1 is read as 0, which the start checks refuse as no
// size given; a coarse step outside its range is kept for the check that ends the program with
// its value.
constexpr SettingKey kTable[] = {
    {kOptionSection, "CompMode", Choice, kCompModeRange, Default, BothPrograms,
     NumberAt<kOption, &OptionSettings::CompMode>(kCompStandard)},
    {kOptionSection, "EnableLowestQuality", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::EnableLowestQuality>(0)},
    {kOptionSection, "LowestQuality", Number, kQualityRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::LowestQuality>(0)},
    {kOptionSection, "MaxSize", Number, kCountRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::MaxSize>(100)},
    {kOptionSection, "MaxSizeUnit", Choice, kUnitRange, Default, BothPrograms,
     NumberAt<kOption, &OptionSettings::MaxSizeUnit>(kUnitKB)},
    // The command line replaces files only when its own arguments say so.
    {kOptionSection, "OverWrite", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kOption, &OptionSettings::OverWrite>(0)},
    {kOptionSection, "GrayScale", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::GrayScale>(0)},
    {kOptionSection, "SearchSubFolder", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::SearchSubFolder>(0)},
    {kOptionSection, "SaveExif", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::SaveExif>(0)},
    {kOptionSection, "BitFillMethod", Choice, kBitFillRange, Default, BothPrograms,
     NumberAt<kOption, &OptionSettings::BitFillMethod>(kBitFillZeros)},
    {kOptionSection, "FindOptimizeQuality", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::FindOptimizeQuality>(1)},
    {kOptionSection, "FindOptimizeQualityInterval", Number, kIntervalRange, Kept, BothPrograms,
     NumberAt<kOption, &OptionSettings::FindOptimizeQualityInterval>(25)},
    {kOptionSection, "ToolTip", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kOption, &OptionSettings::ToolTip>(1)},
    {kOptionSection, "AutoCloseStatusDialog", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kOption, &OptionSettings::AutoCloseStatusDialog>(0)},
    // A small file claiming a huge picture must not take all the memory.
    {kOptionSection, "PixelLimit", Number, kPixelLimitRange, Default, BothPrograms,
     NumberAt<kOption, &OptionSettings::PixelLimit>(kDefaultPixelLimitSetting)},
    {kOptionSection, "ShrinkToFit", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::ShrinkToFit>(0)},
    {kOptionSection, "ShrinkQuality", Number, kShrinkQualityRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::ShrinkQuality>(kDefaultShrinkQuality)},
    {kOptionSection, "TotalSizeTarget", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kOption, &OptionSettings::TotalSizeTarget>(0)},
    {kOptionSection, "Language", Text, kFlagRange, Kept, DesktopOnly,
     TextAt<kOption, &OptionSettings::Language>("auto")},

    {kAdvSection, "DCTMethod", Choice, kDctMethodRange, Default, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::DCTMethod>(kDctIntegerSlow)},
    {kAdvSection, "SmoothingLevel", Number, kSmoothingRange, Clamp, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::SmoothingLevel>(0)},
    {kAdvSection, "CustomQuantizerTable", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::CustomQuantizerTable>(0)},
    // Which table the dialog shows; the encoder never reads it.
    {kAdvSection, "QuantizerTableType", Choice, kTableTypeRange, Default, DesktopOnly,
     NumberAt<kAdv, &AdvOptionSettings::QuantizerTableType>(kLuminanceTable)},
    {kAdvSection, "ForceBaseline", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::ForceBaseline>(1)},
    {kAdvSection, "No ErrorMessage", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::NoErrorMessage>(0)},
    {kAdvSection, "NotUseSusie", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::NotUseSusie>(0)},
    {kAdvSection, "NotSearchRegistry", Flag, kFlagRange, Clamp, BothPrograms,
     NumberAt<kAdv, &AdvOptionSettings::NotSearchRegistry>(0)},
    {kAdvSection, "QuantizerTableY", Table, kQuantStepRange, Clamp, BothPrograms,
     TableAt<kAdv, &AdvOptionSettings::QuantizerTableY>(&kDefaultQuantizerTableY)},
    {kAdvSection, "QuantizerTableCbCr", Table, kQuantStepRange, Clamp, BothPrograms,
     TableAt<kAdv, &AdvOptionSettings::QuantizerTableCbCr>(&kDefaultQuantizerTableCbCr)},
    {kAdvSection, "Downsampling Y", Pair, kSamplingFactorRange, Clamp, BothPrograms,
     PairAt<kAdv, &AdvOptionSettings::DownsamplingY>({2, 2})},
    {kAdvSection, "Downsampling Cb", Pair, kSamplingFactorRange, Clamp, BothPrograms,
     PairAt<kAdv, &AdvOptionSettings::DownsamplingCb>({1, 1})},
    {kAdvSection, "Downsampling Cr", Pair, kSamplingFactorRange, Clamp, BothPrograms,
     PairAt<kAdv, &AdvOptionSettings::DownsamplingCr>({1, 1})},
    // Shown and kept; libjpeg-turbo chooses its instructions itself.
    {kAdvSection, "SIMD-MMX", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kAdv, &AdvOptionSettings::SimdEnabled, &SimdFlags::MMX>(1)},
    {kAdvSection, "SIMD-SSE", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kAdv, &AdvOptionSettings::SimdEnabled, &SimdFlags::SSE>(1)},
    {kAdvSection, "SIMD-SSE2", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kAdv, &AdvOptionSettings::SimdEnabled, &SimdFlags::SSE2>(1)},
    {kAdvSection, "SIMD-3D Now!", Flag, kFlagRange, Clamp, DesktopOnly,
     NumberAt<kAdv, &AdvOptionSettings::SimdEnabled, &SimdFlags::ThreeDNow>(1)},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const SettingKey> SettingsTable() { return kTable; }

// Flags are settled before the rule: 7 or -1 becomes 1 and 0 stays 0, whatever out_of_range says.
int32_t HoldToRange(const SettingKey& key, int32_t value) {
    if (key.type == SettingType::Flag) return value != 0 ? 1 : 0;
    switch (key.out_of_range) {
        case OutOfRange::Clamp: return key.range.Clamp(value);
        // Every Default key in the table has a NumberField, so std::get finds one; a Default key
        // of another kind would throw std::bad_variant_access. A DCTMethod outside kDctMethodRange
        // becomes kDctIntegerSlow.
        case OutOfRange::Default: return key.range.Holds(value) ? value : std::get<NumberField>(key.field).fallback;
        // FindOptimizeQualityInterval is read this way, so a value outside kIntervalRange reaches
        // IntervalCheck unchanged.
        case OutOfRange::Kept: return value;
    }
    return value;
}

// Each kind is written in its own way: numbers through set, which casts the fallback to the
// member's type; a table by copying what its fallback points at; pairs and text by assignment.
void SetToDefault(const SettingKey& key, Settings& settings) {
    std::visit(
        [&settings](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, NumberField>) field.set(settings, field.fallback);
            else if constexpr (std::is_same_v<Field, TableField>) field.at(settings) = *field.fallback;
            else field.at(settings) = field.fallback;
        },
        key.field);
}

// The record starts as Settings{}, so a member that no key names keeps its value-initialised
// state. Each key writes a field of its own, so the table's order does not change the result.
Settings DefaultSettings() {
    Settings settings{};
    for (const SettingKey& key : kTable) SetToDefault(key, settings);
    return settings;
}

}  // namespace engine
