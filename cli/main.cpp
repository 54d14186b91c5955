// tessavo-cli: the work of one run without windows.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/options.h"
#include "engine/settings_file.h"

int main(int argc, char** argv) {
    engine::OptionSettings option;
    engine::AdvOptionSettings adv;
    char directory[PATH_MAX];
    const std::string settings_path = engine::SettingsPathIn(getcwd(directory, sizeof directory) ? directory : ".");
    engine::LoadSettings(engine::Profile(settings_path), option, adv);  // read only: the CLI never writes it

    const cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), option);
    if (!parsed.invocation) {
        std::fprintf(stderr, "tessavo-cli: %s\n\n%s", parsed.error.c_str(), cli::kUsage);
        return 2;
    }
    if (parsed.invocation->help) {
        std::fputs(cli::kUsage, stdout);
        return 0;
    }
    return cli::RunCommandLine(*parsed.invocation, option, adv);
}
