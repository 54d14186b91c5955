#include "tests/ui/ui_fixture.h"

#include <fstream>

#include "tests/support/temp_dir.h"

namespace uitest {
namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

IniSections ReadIni(const std::string& path) {
    IniSections sections;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            sections[section];
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        sections[section][Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    return sections;
}

UiTest::UiTest()
    : config_home_("XDG_CONFIG_HOME", MakeFolder(dir_ / "config")), current_(MakeFolder(dir_ / "current")) {
    previous_browser_ = platform::SetFolderBrowserImpl([this](platform::WindowHandle, const std::string& title, bool new_folder) {
        folder_calls_.emplace_back(title, new_folder);
        if (folder_answers_.empty()) return std::string();
        std::string answer = folder_answers_.front();
        folder_answers_.pop_front();
        return answer;
    });
}

UiTest::~UiTest() { platform::SetFolderBrowserImpl(previous_browser_); }

void UiTest::WriteSettings(const std::string& text) const { testsupport::WriteText(SettingsPath(), text); }

ui::FileDialogs UiTest::ScriptedDialogs() {
    ui::FileDialogs dialogs;
    dialogs.open_file = [this](QWidget*, const ui::FileFilter& filter) {
        open_filters_.push_back(filter);
        if (open_answers_.empty()) return std::string();
        std::string answer = open_answers_.front();
        open_answers_.pop_front();
        return answer;
    };
    dialogs.save_file = [this](QWidget*, const ui::FileFilter& filter) {
        save_filters_.push_back(filter);
        if (save_answers_.empty()) return std::string();
        std::string answer = save_answers_.front();
        save_answers_.pop_front();
        return answer;
    };
    return dialogs;
}

std::unique_ptr<ui::MainWindow> UiTest::MakeWindow(std::optional<std::string> first_argument) {
    ui::MainWindow::StartUp start_up;
    start_up.settings_path = SettingsPath();
    start_up.first_argument = std::move(first_argument);
    start_up.file_dialogs = ScriptedDialogs();
    return std::make_unique<ui::MainWindow>(std::move(start_up));
}

}  // namespace uitest
