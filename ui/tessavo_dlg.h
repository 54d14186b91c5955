#pragma once
// CTessavoDlg (template 102): the main window. It owns the settings records, the run records,
// the plug-in host and the image loader with the preview; it chooses the input and the output,
// starts a run, and drives the status dialog from the run messages.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/image_info.h"
#include "engine/run_records.h"
#include "engine/settings.h"
#include "pipeline/thread_mgr.h"
#include "sources/image_loader.h"
#include "sources/susie/plugin_host.h"
#include "ui/file_dialogs.h"
#include "ui/qt_window.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace ui {

class CStatusDlg;
class PreviewCanvas;

class CTessavoDlg : public QDialog {
    Q_OBJECT
public:
    struct StartUp {
        // The settings file (the current directory's "Tessavo.ini").
        std::string settings_path;
        // The first argument of the command line, loaded as the input.
        std::optional<std::string> first_argument;
        FileDialogs file_dialogs = FileDialogs::Standard();
    };

    // Builds the window and runs its initialisation: settings, plug-ins, controls, tips, the
    // processor's instruction sets, the command-line input and the interval check.
    explicit CTessavoDlg(StartUp start_up, QWidget* parent = nullptr);
    // Closing: reads the controls, saves the settings, lets the picture and the plug-ins go.
    ~CTessavoDlg() override;

    // 1 when initialisation asked the program to end (a bad interval, no memory), else 0.
    int ExitCode() const { return exit_code_; }

    // The input commands and the rules they share.
    bool LoadInput(const std::string& path);
    void UpdateInfoLine();
    void RefreshControlStates();
    void WriteOptionControls();
    void ReadOptionControls();
    // Field exchange. Reading stops at the first box that does not hold an acceptable number;
    // with `report` the toolkit's message is shown and the box gets the focus.
    bool ReadEditBoxes(bool report = true);
    void WriteEditBoxes();

    void OnOpen();
    void OnSave();
    void OnClipboard();
    void OnDropFile(const std::string& path);
    void OnStart();
    void ShowAbout();

    // Button 1030 opens the advanced settings through this handler; none does nothing.
    void SetAdvancedSettingsHandler(std::function<void(CTessavoDlg&)> handler) { advanced_settings_ = std::move(handler); }
    // Called with each new job manager before its threads start.
    void SetRunPrepare(std::function<void(pipeline::CThreadMgr&)> prepare) { run_prepare_ = std::move(prepare); }
    void SetFileDialogs(FileDialogs dialogs) { file_dialogs_ = std::move(dialogs); }

    platform::WindowHandle Handle() const { return window_.Handle(); }
    engine::OptionSettings& Options() { return option_; }
    engine::AdvOptionSettings& AdvOptions() { return adv_; }
    const engine::JobContext& Context() const { return context_; }
    engine::JobPaths& Paths() { return paths_; }
    sources::ImageLoader& Loader() { return *loader_; }
    sources::SusiePluginHost& PluginHost() { return *host_; }
    const std::string& PluginPatterns() const { return patterns_; }
    PreviewCanvas* Preview() const { return preview_; }
    CStatusDlg* StatusDialog() const { return status_; }
    QAction* AboutAction() const { return about_action_; }
    // A run exists from a successful start until both its threads have reported their end.
    bool RunInProgress() const { return run_ != nullptr; }
    QString InfoLine() const;

    static constexpr const char* kAboutMenuText = "バージョン情報 (&A)";

public slots:
    // Refused while a run exists: the program never ends under a working job thread.
    void done(int result) override;

protected:
    // The message pre-processing: run messages, dropped files, F1 and the tips, for this window
    // and its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Files dropped on the window or any of its controls (none of which takes drops itself).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void InstallToolTips();
    void DetectInstructionSets();
    void HandleRunMessage(uint32_t message);
    void OpenStatusDialog();
    void CloseStatusDialog();
    // The run is over: the manager goes and the window takes input again.
    void EndRun();
    void ShowMessage(const std::string& text, platform::MessageStyle style);
    bool ShiftHeld() const;
    void RequestEnd();

    // Settings and run records, for the window's whole life.
    engine::OptionSettings option_;
    engine::AdvOptionSettings adv_;
    engine::SettingsPair settings_{&option_, &adv_};
    engine::ImageInfo image_;
    engine::OutputInfo output_;
    engine::JobPaths paths_;
    engine::JobContext context_;
    std::string patterns_;
    std::string settings_path_;

    PostedEventWindow window_;
    PreviewCanvas* preview_ = nullptr;
    std::unique_ptr<sources::SusiePluginHost> host_;
    std::unique_ptr<sources::ImageLoader> loader_;

    // The shown paths: the texts of 1001 and 1004.
    QString shown_input_;
    QString shown_output_;

    std::unique_ptr<pipeline::CThreadMgr> run_;
    CStatusDlg* status_ = nullptr;
    // The destination a single-file run over its input replaced for the run's time.
    std::optional<std::string> destination_before_run_;

    FileDialogs file_dialogs_;
    std::function<void(CTessavoDlg&)> advanced_settings_;
    std::function<void(pipeline::CThreadMgr&)> run_prepare_;
    int exit_code_ = 0;

    QLineEdit* input_edit_ = nullptr;       // 1001
    QPushButton* open_button_ = nullptr;    // 1002
    QPushButton* clipboard_button_ = nullptr;  // 1003
    QLineEdit* output_edit_ = nullptr;      // 1004
    QPushButton* save_button_ = nullptr;    // 1005
    QCheckBox* overwrite_ = nullptr;        // 1010
    QComboBox* comp_mode_ = nullptr;        // 1007
    QLineEdit* max_size_ = nullptr;         // 1006
    QComboBox* size_unit_ = nullptr;        // 1008
    QCheckBox* lowest_enabled_ = nullptr;   // 1024
    QLineEdit* lowest_quality_ = nullptr;   // 1023
    QCheckBox* gray_scale_ = nullptr;       // 1009
    QCheckBox* sub_folders_ = nullptr;      // 1011
    QCheckBox* save_exif_ = nullptr;        // 1012
    QPushButton* advanced_button_ = nullptr;  // 1030
    QPushButton* start_button_ = nullptr;   // 1014
    QStatusBar* status_bar_ = nullptr;      // 100
    QAction* about_action_ = nullptr;
};

}  // namespace ui
