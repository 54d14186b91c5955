#pragma once
// MainWindow (template 102): the desktop program's window. It owns the settings, the plug-in host
// and the image loader with the preview; it chooses the input and the output, and its start
// command checks them and hands the run to its RunSession, which shows it.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "inputs/image_loader.h"
#include "inputs/susie/plugin_host.h"
#include "messages/wording.h"
#include "pipeline/image_job.h"
#include "pipeline/planning.h"
#include "pipeline/run.h"
#include "ui/file_dialogs.h"
#include "ui/preview.h"
#include "ui/qt_platform.h"
#include "ui/run_session.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace ui {

class StatusDialog;
class PreviewCanvas;

class MainWindow : public QDialog {
    Q_OBJECT
public:
    // What the window is given by the program (or by a test standing in for a person and a desktop).
    struct Services {
        WindowMessageBoxes* message_boxes = nullptr;  // required
        platform::Clipboard* clipboard = nullptr;
        platform::ImageFileDecoder* image_decoder = nullptr;
        FileDialogs file_dialogs;
        // The system's information sound.
        std::function<void()> beep;
    };

    struct StartUp {
        // The settings file (the current directory's "Tessavo.ini").
        std::string settings_path;
        // The first argument of the command line, loaded as the input.
        std::optional<std::string> first_argument;
        // The program's own plug-in folder ("Tessavoのフォルダ"); none when empty.
        std::string plugin_folder;
        // How the plug-ins are called (the helper that runs them, time limits).
        inputs::PluginCalls plugin_calls;
        Services services;
    };

    // Builds the window and runs its initialisation: settings, plug-ins, controls, tips, the
    // command-line input and the interval check.
    explicit MainWindow(StartUp start_up, QWidget* parent = nullptr);
    // Closing: reads the controls, saves the settings, lets the picture and the plug-ins go.
    ~MainWindow() override;

    // 1 when initialisation asked the program to end (a bad interval, no memory), else 0.
    int ExitCode() const { return exit_code_; }

    // The input commands and the rules they share.
    bool LoadInput(const std::string& path);
    // Several files chosen at once (the open dialog, a drop) are one input of several pictures:
    // the first is previewed, the input box and the information line say how many there are and
    // their total size, and their outputs go into the output folder. One path is LoadInput.
    bool LoadSeveralInputs(const std::vector<std::string>& paths);
    // The files of such an input, in the order chosen; empty for any other input.
    const std::vector<std::string>& SeveralSources() const { return several_sources_; }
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
    void SetAdvancedSettingsHandler(std::function<void(MainWindow&)> handler) { advanced_settings_ = std::move(handler); }
    void SetFileDialogs(FileDialogs dialogs) { services_.file_dialogs = std::move(dialogs); }

    engine::OptionSettings& Options() { return option_; }
    engine::AdvOptionSettings& AdvOptions() { return adv_; }
    // The input and output as chosen (the clipboard marker for the clipboard), and their kind.
    const std::string& SourcePath() const { return source_path_; }
    const std::string& DestinationPath() const { return destination_path_; }
    pipeline::InputKind SelectedInputKind() const { return input_kind_; }
    inputs::ImageLoader& Loader() { return *loader_; }
    inputs::SusiePluginHost& PluginHost() { return *host_; }
    const std::string& PluginPatterns() const { return patterns_; }
    PreviewCanvas* PreviewFrame() const { return preview_frame_; }
    QAction* AboutAction() const { return about_action_; }
    // The run and its status dialog, as the session has them.
    const RunSession& Session() const { return *session_; }
    StatusDialog* StatusDialogWindow() const { return session_->Dialog(); }
    // The run, from a successful start until it has finished and its status dialog has closed.
    pipeline::Run* CurrentRun() const { return session_->CurrentRun(); }
    bool RunInProgress() const { return !session_->Idle(); }
    QString InfoLine() const;

    static constexpr const char* kAboutMenuText = QT_TRANSLATE_NOOP("MainWindow", "バージョン情報 (&A)");

public slots:
    // Refused while a run exists: the program never ends under a working run.
    void done(int result) override;

protected:
    // The message pre-processing: F1 and the tips, for this window and its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Files dropped on the window or any of its controls (none of which takes drops itself).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void InstallToolTips();
    void ShowMessage(const std::string& text, platform::MessageStyle style);
    // A report of the core, worded, in a box owned by this window.
    void ShowReport(const engine::Report& report);
    bool ShiftHeld() const;
    void RequestEnd();
    void SetSource(const std::string& path, pipeline::InputKind kind);
    // Loads `path` as the input: a folder, a JPEG file, or a file that a plug-in reads. Why it
    // could not be loaded, or nothing when it was; the decoders' own messages have been shown.
    // Unsupported also stands for a picture that its decoder could not read.
    std::optional<engine::Report> TryLoadInput(const std::string& path);
    // LoadInput, saying why the input could not be loaded; false then.
    bool LoadInputOrSay(const std::string& path);
    // The start command takes what was typed into 1001 and 1004 as the chosen input and output
    // (an empty input box as no input); false when a typed input cannot be loaded (its message
    // has been shown).
    bool TakeTypedPaths();
    // What 1001 shows for several files.
    QString SeveralText() const;
    // The run's requests for several files; none after saying why they cannot start.
    std::optional<std::vector<pipeline::RunRequest>> SeveralRequests();
    // Where the file dialogs and the folder browser start: the input's folder for the input; for
    // the output the output's folder, else the input's; the user's home folder when there is none.
    std::string InputStartFolder() const;
    std::string OutputStartFolder() const;
    // The plug-ins that inputs are read through: none when the settings say not to use them.
    const inputs::SusiePluginHost* PluginsInUse() const;

    // Settings, for the window's whole life.
    engine::OptionSettings option_;
    engine::AdvOptionSettings adv_;
    std::string patterns_;
    std::string settings_path_;
    std::string plugin_folder_;
    Services services_;
    OwnedMessageBoxes own_boxes_;
    messages::BoxedReports own_reports_{own_boxes_};

    PreviewCanvas* preview_frame_ = nullptr;
    std::unique_ptr<inputs::SusiePluginHost> host_;
    std::unique_ptr<inputs::ImageLoader> loader_;
    std::unique_ptr<Preview> preview_;

    // The input and output as chosen, and the texts shown in 1001 and 1004.
    std::vector<std::string> several_sources_;
    uint64_t several_bytes_ = 0;
    std::string source_path_;
    std::string destination_path_;
    pipeline::InputKind input_kind_ = pipeline::InputKind::File;
    QString shown_input_;
    QString shown_output_;
    // The output file the save dialog chose, which it asked about replacing.
    std::string replace_confirmed_;

    // Let go first when the window closes: its run uses the plug-in host and the clipboard.
    std::unique_ptr<RunSession> session_;

    std::function<void(MainWindow&)> advanced_settings_;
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
