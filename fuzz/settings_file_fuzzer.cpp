// The settings file as the program reads it at start (engine::LoadSettings), from a file holding
// the fuzzer's bytes: every key read lies in its range, the check before a run copes with what
// was read, and what was read, once saved over that file, reads back the same. A load reads the
// file once and a save replaces it once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/settings_check.h"
#include "engine/settings_file.h"
#include "fuzz/fuzz_support.h"

namespace {

engine::Settings Load(const std::string& path) {
    return engine::LoadSettings(path, engine::FrontEnd::Desktop).settings;
}

bool HeldToItsRange(const engine::SettingKey& key, const engine::Settings& settings) {
    return std::visit(
        [&](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, engine::NumberField>) {
                return key.out_of_range == engine::OutOfRange::Kept || key.range.Holds(field.get(settings));
            } else if constexpr (std::is_same_v<Field, engine::TextField>) {
                return true;
            } else if constexpr (std::is_same_v<Field, engine::TableField>) {
                const engine::QuantTable& table = field.get(settings);
                return std::all_of(table.begin(), table.end(), [&](int32_t step) { return key.range.Holds(step); });
            } else {
                const engine::SamplingFactors& factors = field.get(settings);
                return key.range.Holds(factors.h) && key.range.Holds(factors.v);
            }
        },
        key.field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzsupport::ProcessTempDir::Path();
    const std::string path = folder + "/" + engine::kSettingsFileName;
    FUZZ_CHECK(fuzzsupport::WriteWholeFile(path, std::span<const uint8_t>(data, size)));

    const engine::Settings read = Load(path);
    for (const engine::SettingKey& key : engine::SettingsTable()) FUZZ_CHECK(HeldToItsRange(key, read));
    (void)engine::IntervalCheck(read.option);
    (void)engine::FindUnusableSetting(read.option, read.adv);

    engine::SaveSettings(path, read);
    FUZZ_CHECK(Load(path) == read);
    return 0;
}
