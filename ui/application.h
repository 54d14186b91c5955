#pragma once
// Application: the program's start. It finds the settings file in the current directory, builds
// the main window with the Qt services, runs it until it closes, and ends the program with it.

#include <QStringList>
#include <functional>

#include "ui/file_dialogs.h"
#include "ui/qt_platform.h"

namespace ui {

class MainWindow;

class Application {
public:
    static constexpr const char* kNoMemoryForSettingsPath =
        QT_TRANSLATE_NOOP("MainWindow", "メモリ不足のため設定情報ファイルの初期化処理に失敗しました");

    Application();

    // `arguments` as the application has them, the program's name first; the next one, if any,
    // is loaded as the input. Returns the program's exit code: 1 when the main window asked the
    // program to end during its initialisation, 0 otherwise.
    int Run(const QStringList& arguments);

    // In place of the Qt ones, for a test that answers in place of a person.
    void SetFileDialogs(FileDialogs dialogs) { file_dialogs_ = std::move(dialogs); }
    void SetMessageBoxes(WindowMessageBoxes* boxes) { message_boxes_ = boxes; }
    // Called with the main window once it is built, before it runs.
    void SetMainWindowReady(std::function<void(MainWindow&)> ready) { main_window_ready_ = std::move(ready); }

private:
    FileDialogs file_dialogs_;
    QtMessageBoxes qt_boxes_;
    WindowMessageBoxes* message_boxes_ = &qt_boxes_;
    QtClipboard clipboard_;
    QtImageFileDecoder image_decoder_;
    std::function<void(MainWindow&)> main_window_ready_;
};

}  // namespace ui
