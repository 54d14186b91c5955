#pragma once
// The command line of tessavo-cli: what to process, where to, and the settings a user would set
// in the main window, laid over those of Tessavo.ini.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings.h"

namespace cli {

struct Invocation {
    std::vector<std::string> inputs;
    std::string output;      // empty when none was given
    bool overwrite = false;  // only this command line's --overwrite writes over the inputs
    // An output place that already holds a file is replaced only with --force.
    bool force = false;
    // The output was named as the second of two arguments, not with -o.
    bool output_positional = false;
    bool preserve_times = false;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    int jobs = 0;  // images at once; 0: as many as the machine has cores
};

// Applies the arguments (without the program name) to `option`; the invocation, or the reason the
// arguments are wrong.
struct ParseResult {
    std::optional<Invocation> invocation;
    std::string error;
};
ParseResult ParseArguments(const std::vector<std::string>& arguments, engine::OptionSettings& option);

// The largest target: what a run can be given in any unit.
inline constexpr uint64_t kLargestTargetBytes = uint64_t{4} << 30;

// "300KB", "300k", "1.5MB", "2m", "4GB", "120000B" and the like into MaxSize and MaxSizeUnit (the
// unit given, or the largest smaller one in which the size is a whole number); a plain number
// keeps the unit it has. False, with `option` untouched, for anything else, for 0, and for more
// than kLargestTargetBytes.
bool ParseSize(const std::string& text, engine::OptionSettings& option);

extern const char* const kUsage;
extern const char* const kVersion;

}  // namespace cli
