// tessavo-cli's whole command line: the arguments (separated by NUL bytes in the input) either
// make an invocation that holds together or are refused with a reason; nothing else happens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    const cli::ParseResult parsed = cli::ParseArguments(arguments);
    if (!parsed.invocation) {
        FUZZ_CHECK(!parsed.error.empty());
        return 0;
    }
    const cli::Invocation& invocation = *parsed.invocation;
    if (invocation.help || invocation.version) return 0;
    FUZZ_CHECK(!invocation.inputs.empty());
    // Overwriting has no output, and a run without --overwrite has one.
    FUZZ_CHECK(invocation.overwrite == invocation.output.empty());
    FUZZ_CHECK(!invocation.output_positional || invocation.inputs.size() == 1);
    FUZZ_CHECK(invocation.jobs >= 0 && invocation.jobs <= 256);
    engine::OptionSettings option = engine::DefaultOptionSettings();
    invocation.settings.ApplyTo(option);
    // Whatever the settings were given, they stay within what a run can use.
    FUZZ_CHECK(engine::TargetBytes(option.MaxSize, option.MaxSizeUnit) <= cli::kLargestTargetBytes);
    FUZZ_CHECK(option.CompMode >= 0 && option.CompMode <= 3);
    FUZZ_CHECK(option.LowestQuality >= 0 && option.LowestQuality <= 100);
    FUZZ_CHECK(option.ShrinkQuality >= 1 && option.ShrinkQuality <= 100);
    return 0;
}
