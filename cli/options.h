#pragma once
// The command line of tessavo-cli: what to process, where to, and the settings a user would set
// in the main window, laid over those of Tessavo.ini.

#include <optional>
#include <string>
#include <vector>

#include "engine/settings.h"

namespace cli {

struct Invocation {
    std::string input;
    std::string output;  // empty when the output replaces the input
    bool quiet = false;
    bool help = false;
};

// Applies the arguments (without the program name) to `option`; the invocation, or the reason the
// arguments are wrong.
struct ParseResult {
    std::optional<Invocation> invocation;
    std::string error;
};
ParseResult ParseArguments(const std::vector<std::string>& arguments, engine::OptionSettings& option);

// "100KB" and the like into MaxSize and MaxSizeUnit; a plain number keeps the unit it has.
bool ParseSize(const std::string& text, engine::OptionSettings& option);

extern const char* const kUsage;

}  // namespace cli
