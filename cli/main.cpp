// tessavo-cli: the work of one run without windows.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "engine/settings_file.h"
#include "engine/settings_table.h"
#include "messages/catalogue.h"
#include "platform/process_start.h"
#include "translations/compiled_catalogue.h"

namespace {

int UsageError(const std::string& error) {
    std::fprintf(stderr, "tessavo-cli: %s\n%s\n", cli::EscapeMessageForTerminal(error).c_str(), cli::SeeHelp().c_str());
    return 2;
}

// The settings of a fresh settings file, or those of the file --settings names (the desktop
// program's when it names none); none (after saying so) when a file named cannot be used.
std::optional<engine::Settings> LoadSettings(const cli::Invocation& invocation) {
    if (!invocation.settings_file) return engine::DefaultSettings();
    std::string path = *invocation.settings_file;
    if (path.empty()) {
        char directory[PATH_MAX];
        path = engine::SettingsFileFor(getcwd(directory, sizeof directory) ? directory : ".");
    } else if (access(path.c_str(), F_OK) != 0) {
        UsageError(messages::Fill(messages::Tr("Cli", "設定ファイルが見つかりません: %1"), {path}));
        return std::nullopt;
    }
    // Read only: the command line never writes it.
    engine::LoadedSettings loaded = engine::LoadSettings(path, engine::FrontEnd::CommandLine);
    if (loaded.file == engine::SettingsFileState::Unreadable) {
        // Said, not fatal: the defaults stand in.
        std::fprintf(stderr, "tessavo-cli: %s\n",
                     messages::Fill(messages::Tr("Reasons", "設定ファイルを読み込めないため既定の設定を使います: %1"),
                                    {cli::EscapeForTerminal(path)})
                         .c_str());
    } else if (loaded.file == engine::SettingsFileState::Utf16) {
        std::fprintf(
            stderr, "tessavo-cli: %s\n",
            messages::Fill(
                messages::Tr(
                    "Reasons",
                    "設定ファイルがUTF-16で保存されているため既定の設定を使います (UTF-8で保存し直して下さい): %1"),
                {cli::EscapeForTerminal(path)})
                .c_str());
    }
    return loaded.settings;
}

}  // namespace

int main(int argc, char** argv) {
    platform::PrepareProcess();
    // The language of the environment, as every command-line program reads it; Japanese needs no
    // catalogue. Set before anything is said, and kept to the end.
    const std::string language = translations::LanguageFromEnvironment(std::getenv, translations::CatalogueCodes());
    messages::UseCatalogue(translations::CompiledCatalogue::For(language));
    const cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.invocation) return UsageError(parsed.error);
    const cli::Invocation& invocation = *parsed.invocation;
    if (invocation.help) {
        std::fputs(cli::Usage().c_str(), stdout);
        return cli::FlushStandardOutput() ? 0 : 1;
    }
    if (invocation.version) {
        std::fputs(cli::kVersion, stdout);
        return cli::FlushStandardOutput() ? 0 : 1;
    }
    std::optional<engine::Settings> settings = LoadSettings(invocation);
    if (!settings) return 2;
    invocation.settings.ApplyTo(settings->option);
    return cli::RunCommandLine(invocation, settings->option, settings->adv);
}
