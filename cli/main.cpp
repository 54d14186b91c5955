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
#include "platform/process_start.h"

namespace {

int UsageError(const std::string& error) {
    std::fprintf(stderr, "tessavo-cli: %s\n%s\n", cli::EscapeMessageForTerminal(error).c_str(), cli::kSeeHelp);
    return 2;
}

// The settings of a fresh settings file, or those of the file --settings names (the desktop
// program's when it names none); false (after saying so) when a file named cannot be used.
bool LoadSettings(const cli::Invocation& invocation, engine::OptionSettings& option, engine::AdvOptionSettings& adv) {
    option = engine::DefaultOptionSettings();
    adv = engine::DefaultAdvOptionSettings();
    if (!invocation.settings_file) return true;
    std::string path = *invocation.settings_file;
    if (path.empty()) {
        char directory[PATH_MAX];
        path = engine::SettingsFileFor(getcwd(directory, sizeof directory) ? directory : ".");
    } else if (access(path.c_str(), F_OK) != 0) {
        UsageError("設定ファイルが見つかりません: " + path);
        return false;
    }
    const engine::Profile profile(path);
    if (!profile.Readable()) {
        // Said, not fatal: the defaults stand in, and the file is never written over (the command
        // line never writes it at all).
        std::fprintf(stderr, "tessavo-cli: 設定ファイルを読み込めないため既定の設定を使います: %s\n",
                     cli::EscapeForTerminal(profile.Path()).c_str());
    }
    engine::LoadSettings(profile, option, adv);  // read only: the CLI never writes it
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::PrepareProcess();
    const cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.invocation) return UsageError(parsed.error);
    const cli::Invocation& invocation = *parsed.invocation;
    if (invocation.help) {
        std::fputs(cli::kUsage, stdout);
        return cli::FlushStandardOutput() ? 0 : 1;
    }
    if (invocation.version) {
        std::fputs(cli::kVersion, stdout);
        return cli::FlushStandardOutput() ? 0 : 1;
    }
    engine::OptionSettings option;
    engine::AdvOptionSettings adv;
    if (!LoadSettings(invocation, option, adv)) return 2;
    invocation.settings.ApplyTo(option);
    return cli::RunCommandLine(invocation, option, adv);
}
