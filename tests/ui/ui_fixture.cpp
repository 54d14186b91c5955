/*
 * Sets up the desktop tests' shared world. A recorder-backed message box can run a scripted action
 * for one chosen box text and notes whether any box came off the GUI thread. A small INI reader
 * lets tests check the settings file as written. UiTest points XDG_CONFIG_HOME and the current
 * directory at fresh folders inside its temporary directory, and builds a MainWindow whose
 * services are the fixture's own members. The dialog lambdas capture `this`, so whatever holds
 * those services depends on the fixture staying alive.
 */
#include "tests/ui/ui_fixture.h"

#include <chrono>
#include <fstream>

#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"
#include "ui/gui_thread.h"

namespace uitest {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so CRLF files read like LF ones: "  Key
// = 1 \r" becomes "Key = 1", and an all-blank line becomes "".
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Creates the folder and any missing parents, then returns the path so it can be used in the
// member initializers of the constructor.
std::string MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
}

// Takes the next scripted answer; the empty text (cancelled) when the script has run out.
std::string NextAnswer(std::deque<std::string>& answers) {
    if (answers.empty()) return std::string();
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

// The action is taken out under the lock and erased, so it runs for the first box with that exact
// text only. It runs after the lock is released because std::mutex is not recursive and an action
// may call WhileOpen or cause another Show.
platform::MessageAnswer RecordingBoxes::Show(QWidget* owner, const platform::Message& message) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        // The flag only ever moves from true to false, so one off-thread box is enough to mark the
        // whole test.
        if (!ui::OnGuiThread()) all_on_gui_thread_ = false;
        const auto found = while_open_.find(message.text);
        if (found != while_open_.end()) {
            action = std::move(found->second);
            while_open_.erase(found);
        }
    }
    const platform::MessageAnswer answer = recorder_.Record(owner, message);
    if (action) action();
    return answer;
}

void RecordingBoxes::WhileOpen(const std::string& text, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    while_open_[text] = std::move(action);
}

bool RecordingBoxes::AllOnGuiThread() const {
    std::lock_guard lock(mutex_);
    return all_on_gui_thread_;
}

// A missing file gives an empty map, because getline fails at once. Lines starting with ';' and
// lines without '=' are skipped. Keys that come before any header go under the "" section, and a
// repeated key keeps its last value.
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
            // Touches the entry so that a header with no keys still appears as an empty section.
            sections[section];
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        sections[section][Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    return sections;
}

// dir_ is declared before config_home_ and current_, so the temporary directory exists before
// their initializers create folders inside it.
UiTest::UiTest()
    : config_home_("XDG_CONFIG_HOME", MakeFolder(dir_ / "config")), current_(MakeFolder(dir_ / "current")) {}

// Runs before the members are destroyed, so objects awaiting deleteLater cannot reach a recorder
// or folder that is already gone.
UiTest::~UiTest() {
    // Nothing a test let go of outlives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void UiTest::WriteSettings(const std::string& text) const { testsupport::WriteText(SettingsPath(), text); }

// Each call records its filter and start folder in order, then consumes the next scripted answer;
// once the answers run out, every call returns "".
ui::FileDialogs UiTest::ScriptedDialogs() {
    ui::FileDialogs dialogs;
    dialogs.open_file = [this](QWidget*, const ui::FileFilter& filter, const std::string& start_folder) {
        open_filters_.push_back(filter);
        open_starts_.push_back(start_folder);
        return NextAnswer(open_answers_);
    };
    dialogs.save_file = [this](QWidget*, const ui::FileFilter& filter, const std::string& start_folder) {
        save_filters_.push_back(filter);
        save_starts_.push_back(start_folder);
        return NextAnswer(save_answers_);
    };
    dialogs.browse_folder = [this](QWidget* parent, bool allow_new_folder, const std::string& start_folder) {
        folder_calls_.push_back({parent, allow_new_folder, start_folder});
        return NextAnswer(folder_answers_);
    };
    return dialogs;
}

// The boxes, clipboard and decoder are pointers to the fixture's members, so the window must not
// outlive the test.
ui::MainWindow::Services UiTest::Services() {
    ui::MainWindow::Services services;
    services.message_boxes = &boxes_;
    services.clipboard = &clipboard_;
    services.image_decoder = &decoder_;
    services.file_dialogs = ScriptedDialogs();
    services.beep = [this] { recorder_.Beep(); };
    return services;
}

// Reads plugin_folder_ as it stands at the call, so a test must set it before making the window.
std::unique_ptr<ui::MainWindow> UiTest::MakeWindow(std::optional<std::string> first_argument) {
    ui::MainWindow::StartUp start_up;
    start_up.settings_path = SettingsPath();
    start_up.first_argument = std::move(first_argument);
    start_up.plugin_folder = plugin_folder_;
    start_up.plugin_calls = testsupport::TestPluginCalls();
    // A held plug-in stays inside its call after a stop until the test lets it go, as one that
    // takes its time to notice would; with the program's grace its helper would be ended first.
    start_up.plugin_calls.stop_grace = std::chrono::minutes(10);
    start_up.services = Services();
    return std::make_unique<ui::MainWindow>(std::move(start_up));
}

}  // namespace uitest
