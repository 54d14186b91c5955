#include "ui/application.h"

#include <unistd.h>

#include <QApplication>
#include <climits>
#include <string>
#include <vector>

#include "engine/settings_file.h"
#include "inputs/susie/plugin_host.h"
#include "ui/advanced_settings_dialog.h"
#include "ui/dialog_layout.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/resources.h"
#include "ui/translations.h"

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

Application::Application() : file_dialogs_(FileDialogs::Standard()) {}

int Application::Run(const QStringList& arguments) {
    // Message boxes, file dialogs and tips speak the dialogs' font too.
    QApplication::setFont(DialogFont());
    QApplication::setWindowIcon(ProgramIcon());

    // The settings file: the current directory's when it has one, otherwise the user's own.
    const std::optional<std::string> directory = CurrentDirectory();
    if (!directory) {
        message_boxes_->Show(nullptr, {messages::Tr("MainWindow", kNoMemoryForSettingsPath), platform::kAppTitle,
                                       platform::kErrorStyle});
        return 1;
    }
    MainWindow::StartUp start_up;
    start_up.settings_path = engine::SettingsFileFor(*directory);
    if (arguments.size() > 1) start_up.first_argument = FromQtPath(arguments.at(1));
    start_up.plugin_folder = inputs::ProgramPluginFolder();
    start_up.services.message_boxes = message_boxes_;
    start_up.services.clipboard = &clipboard_;
    start_up.services.image_decoder = &image_decoder_;
    start_up.services.file_dialogs = file_dialogs_;
    start_up.services.beep = [] { QApplication::beep(); };

    MainWindow main_window(std::move(start_up));
    // Button 1030: the advanced settings and the shrink-to-fit options, edited on copies that come
    // back only with OK; they are saved with the other settings when the window closes.
    WindowMessageBoxes& boxes = *message_boxes_;
    main_window.SetAdvancedSettingsHandler([&boxes](MainWindow& window) {
        EditAdvancedSettings(window.AdvOptions(), window.Options(), &window.PluginHost(), boxes, &window);
    });
    if (main_window_ready_) main_window_ready_(main_window);
    main_window.exec();
    return main_window.ExitCode();
}

}  // namespace ui
