// The settings file as the program reads it at start (engine::LoadSettings), from a file holding
// the fuzzer's bytes; what was read, once saved over that file, reads back the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/settings_file.h"
#include "fuzz/fuzz_support.h"

namespace {

engine::Settings Load(const std::string& path) {
    return engine::LoadSettings(path, engine::FrontEnd::Desktop).settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzsupport::ProcessTempDir::Path();
    const std::string path = folder + "/" + engine::kSettingsFileName;
    FUZZ_CHECK(fuzzsupport::WriteWholeFile(path, std::span<const uint8_t>(data, size)));

    const engine::Settings read = Load(path);
    (void)engine::IntervalCheckMessage(read.option);

    engine::SaveSettings(path, read);
    FUZZ_CHECK(Load(path) == read);
    return 0;
}
