#include "ui/tessavo_app.h"

#include <unistd.h>

#include <QApplication>
#include <climits>
#include <string>
#include <vector>

#include "engine/settings_file.h"
#include "platform/message_box.h"
#include "ui/adv_opt_dlg.h"
#include "ui/dialog_layout.h"
#include "ui/qt_platform.h"
#include "ui/resources.h"
#include "ui/tessavo_dlg.h"

namespace ui {
namespace {

// The process's current directory, or nothing when it cannot be had.
std::optional<std::string> CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

}  // namespace

CTessavoApp::CTessavoApp() : file_dialogs_(FileDialogs::Standard()) {}

int CTessavoApp::Run(const QStringList& arguments) {
    // Message boxes, file dialogs and tips speak the dialogs' font too.
    QApplication::setFont(DialogFont());
    QApplication::setWindowIcon(ProgramIcon());

    // The settings file lives in the current directory, not in the program's folder.
    const std::optional<std::string> directory = CurrentDirectory();
    if (!directory) {
        platform::ShowMessage(platform::WindowHandle{}, kNoMemoryForSettingsPath, platform::kAppTitle, platform::kErrorStyle);
        return 1;
    }
    CTessavoDlg::StartUp start_up;
    start_up.settings_path = engine::SettingsPathIn(*directory);
    if (arguments.size() > 1) start_up.first_argument = FromQtPath(arguments.at(1));
    start_up.file_dialogs = file_dialogs_;

    CTessavoDlg main_window(std::move(start_up));
    // Button 1030: the advanced settings, edited on a copy that comes back only with OK.
    main_window.SetAdvancedSettingsHandler([](CTessavoDlg& window) {
        EditAdvancedSettings(window.AdvOptions(), &window.PluginHost(), &window);
    });
    if (main_window_ready_) main_window_ready_(main_window);
    main_window.exec();
    return main_window.ExitCode();
}

}  // namespace ui
