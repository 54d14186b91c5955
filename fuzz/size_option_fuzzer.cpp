// The command line's --size value: any text is either a size the settings can hold or refused.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<cli::TargetSize> parsed = cli::ParseSize(text);
    if (!parsed) return 0;
    FUZZ_CHECK(parsed->max_size > 0);
    FUZZ_CHECK(parsed->unit >= engine::kUnitByte && parsed->unit <= engine::kUnitGB);
    FUZZ_CHECK(engine::TargetBytes(parsed->max_size, parsed->unit) <= cli::kLargestTargetBytes);

    // The size as the settings hold it, written out with its unit, reads back as the same.
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    FUZZ_CHECK(cli::ParseSize(std::to_string(parsed->max_size) + kUnits[parsed->unit]) == parsed);
    return 0;
}
