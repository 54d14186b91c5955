// The command line's --size value: any text is either a size or refused, and a refused one
// leaves the settings as they were.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::OptionSettings before = engine::DefaultOptionSettings();
    engine::OptionSettings option = before;
    if (!cli::ParseSize(text, option)) {
        FUZZ_CHECK(option.MaxSize == before.MaxSize && option.MaxSizeUnit == before.MaxSizeUnit);
        return 0;
    }
    FUZZ_CHECK(option.MaxSize > 0);
    FUZZ_CHECK(option.MaxSizeUnit >= engine::kUnitByte && option.MaxSizeUnit <= engine::kUnitGB);

    // The size as the settings hold it, written out with its unit, reads back as the same.
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    engine::OptionSettings reread = engine::DefaultOptionSettings();
    FUZZ_CHECK(cli::ParseSize(std::to_string(option.MaxSize) + kUnits[option.MaxSizeUnit], reread));
    FUZZ_CHECK(reread.MaxSize == option.MaxSize && reread.MaxSizeUnit == option.MaxSizeUnit);
    return 0;
}
