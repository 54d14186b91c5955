// tessavo-cli: the work of one run without windows.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "engine/settings_file.h"

int main(int argc, char** argv) {
    char directory[PATH_MAX];
    const std::string settings_file = engine::SettingsFileFor(getcwd(directory, sizeof directory) ? directory : ".");
    // Read only: the command line never writes it.
    engine::LoadedSettings loaded = engine::LoadSettings(settings_file, engine::FrontEnd::CommandLine);
    if (loaded.file == engine::SettingsFileState::Unreadable) {
        // Said, not fatal: the defaults stand in, and the file is never written over (the command
        // line never writes it at all).
        std::fprintf(stderr, "tessavo-cli: 設定ファイルを読み込めないため既定の設定を使います: %s\n",
                     cli::EscapeForTerminal(settings_file).c_str());
    } else if (loaded.file == engine::SettingsFileState::Utf16) {
        std::fprintf(stderr, "tessavo-cli: 設定ファイルがUTF-16で保存されているため既定の設定を使います (UTF-8で保存し直して下さい): %s\n",
                     cli::EscapeForTerminal(settings_file).c_str());
    }
    engine::OptionSettings& option = loaded.settings.option;
    engine::AdvOptionSettings& adv = loaded.settings.adv;

    const cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), option);
    if (!parsed.invocation) {
        std::fprintf(stderr, "tessavo-cli: %s\n\n%s", cli::EscapeMessageForTerminal(parsed.error).c_str(), cli::kUsage);
        return 2;
    }
    if (parsed.invocation->help) {
        std::fputs(cli::kUsage, stdout);
        return 0;
    }
    if (parsed.invocation->version) {
        std::fputs(cli::kVersion, stdout);
        return 0;
    }
    return cli::RunCommandLine(*parsed.invocation, option, adv);
}
