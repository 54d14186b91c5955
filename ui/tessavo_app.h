#pragma once
// CTessavoApp: the program's start. It finds the settings file in the current directory, builds
// the main window, runs it until it closes, and ends the program with it.

#include <QStringList>
#include <functional>

#include "ui/file_dialogs.h"

namespace ui {

class CTessavoDlg;

class CTessavoApp {
public:
    static constexpr const char* kNoMemoryForSettingsPath = "メモリ不足のため設定情報ファイルの初期化処理に失敗しました";

    CTessavoApp();

    // `arguments` as the application has them, the program's name first; the next one, if any,
    // is loaded as the input. Returns the program's exit code: 1 when the main window asked the
    // program to end during its initialisation, 0 otherwise.
    int Run(const QStringList& arguments);

    void SetFileDialogs(FileDialogs dialogs) { file_dialogs_ = std::move(dialogs); }
    // Called with the main window once it is built, before it runs.
    void SetMainWindowReady(std::function<void(CTessavoDlg&)> ready) { main_window_ready_ = std::move(ready); }

private:
    FileDialogs file_dialogs_;
    std::function<void(CTessavoDlg&)> main_window_ready_;
};

}  // namespace ui
