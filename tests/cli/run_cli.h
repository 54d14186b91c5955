#pragma once
// Runs the real tessavo-cli (or a shell that runs it) in a folder, with its standard streams
// caught, as a script or a scheduler would.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/language.h"

namespace clitest {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `argv` (argv[0] the program's path) in `folder`; its standard error is a terminal when
// asked, its standard output the file named by `standard_output` when one is ("closed": none at
// all), its standard input the bytes given (an empty stream otherwise); in the locale given
// (Japanese unless a test asks for another).
Result RunProgram(const std::string& folder, const std::vector<std::string>& argv, bool terminal = false,
                  const char* standard_output = nullptr, const std::optional<std::string>& standard_input = {},
                  const char* locale = testsupport::kJapaneseLocale);

// tessavo-cli with these arguments.
Result RunCli(const std::string& folder, const std::vector<std::string>& arguments, bool terminal = false,
              const char* standard_output = nullptr, const std::optional<std::string>& standard_input = {},
              const char* locale = testsupport::kJapaneseLocale);

// A shell command line, with tessavo-cli's path in $TESSAVO_CLI.
Result RunShell(const std::string& folder, const std::string& command);

}  // namespace clitest
