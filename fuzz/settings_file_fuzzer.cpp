// The settings file as the program reads it at start (engine::LoadSettings through
// engine::Profile), from a file holding the fuzzer's bytes; what was read, once saved over that
// file, reads back the same. Every key is a read of the file, every saved key a write.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "engine/profile.h"
#include "engine/settings_file.h"
#include "fuzz/fuzz_support.h"

namespace {

// The records are compared byte for byte, which needs them to be plain numbers without padding.
static_assert(std::has_unique_object_representations_v<engine::OptionSettings>);
static_assert(std::has_unique_object_representations_v<engine::AdvOptionSettings>);

struct Records {
    engine::OptionSettings option = engine::DefaultOptionSettings();
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
};

Records Load(const std::string& path) {
    Records records;
    engine::LoadSettings(engine::Profile(path), records.option, records.adv);
    return records;
}

bool Same(const Records& a, const Records& b) {
    return std::memcmp(&a.option, &b.option, sizeof a.option) == 0 && std::memcmp(&a.adv, &b.adv, sizeof a.adv) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzsupport::ProcessTempDir::Path();
    const std::string path = folder + "/" + engine::kSettingsFileName;
    FUZZ_CHECK(fuzzsupport::WriteWholeFile(path, std::span<const uint8_t>(data, size)));

    const Records read = Load(path);
    (void)engine::IntervalCheckMessage(read.option);

    engine::Profile over(path);
    engine::SaveSettings(over, read.option, read.adv);
    FUZZ_CHECK(Same(Load(path), read));
    return 0;
}
