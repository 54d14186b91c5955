// The main window's start command and the run it starts: the typed paths taken, the start
// checks, the status dialog from opening to closing, a stop, and the end of the run.

#include <QWindow>

#include "pipeline/planning.h"
#include "platform/message_boxes.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/run_bridge.h"
#include "ui/status_dialog.h"

namespace ui {
namespace {

using pipeline::InputKind;

constexpr const char* kNoPicture = "ファイルサイズを調整する画像が読み込まれていません";
constexpr const char* kOutputIsInput =
    "出力先が入力のファイルと同じになるため処理できません\n元のファイルに上書きする場合は「上書きする」を選んでください";

}  // namespace

bool MainWindow::TakeTypedPaths() {
    // A path typed into a box counts as chosen, with the checks of the open command; the
    // clipboard's input box cannot be typed into. An empty box chooses nothing, even where a load
    // that failed had already taken its path as the source.
    if (input_kind_ != InputKind::Clipboard && shown_input_.isEmpty()) {
        source_path_.clear();
    } else if (input_kind_ != InputKind::Clipboard && shown_input_ != ToQtPath(source_path_)) {
        if (!LoadInputOrSay(FromQtPath(shown_input_))) return false;
        RefreshControlStates();
    }
    if (shown_output_ != ToQtPath(destination_path_)) destination_path_ = FromQtPath(shown_output_);
    return true;
}

void MainWindow::OnStart() {
    // One run at a time: after a stop the run may still be finishing.
    if (run_) return;
    if (!ReadEditBoxes()) return;
    if (!TakeTypedPaths()) return;
    ReadOptionControls();
    const pipeline::RunRequest request =
        pipeline::MakeRunRequest(input_kind_, source_path_, destination_path_, option_, patterns_);
    if (const std::optional<std::string> refusal = pipeline::StartRefusal(request, option_)) {
        ShowMessage(*refusal, platform::kWarningStyle);
        return;
    }
    if (!loader_->HasPicture()) {
        ShowMessage(kNoPicture, platform::kWarningStyle);
        return;
    }
    if (const std::optional<std::string> refusal = pipeline::FolderOutputRefusal(request)) {
        ShowMessage(*refusal, platform::kWarningStyle);
        return;
    }
    // Every output is checked before anything is written: none may land on an input.
    pipeline::RunPlan plan = pipeline::PlanRun({request});
    if (const auto& clash = plan.outputs.clash) {
        ShowMessage(std::string(kOutputIsInput) + "\n\n出力先\t: " + clash->output + "\n入力\t: " + clash->input,
                    platform::kWarningStyle);
        return;
    }
    setEnabled(false);
    run_finished_ = false;
    stop_requested_ = false;
    bridge_ = std::make_unique<RunBridge>(*this);
    run_ = std::make_unique<pipeline::Run>(std::move(plan), option_, adv_,
                                           pipeline::RunServices{host_.get(), services_.clipboard}, *bridge_,
                                           full_quality_bytes_);
    OpenStatusDialog();
    run_->Start();
}

void MainWindow::OpenStatusDialog() {
    status_ = new StatusDialog([this] { return run_ ? run_->Progress() : pipeline::RunProgress{}; },
                               [this] { return Refreshing(); });
    status_->SetAutoClose(option_.AutoCloseStatusDialog);
    connect(status_, &StatusDialog::stopRequested, this, &MainWindow::OnStopPressed);
    connect(status_, &StatusDialog::closeRequested, this, &MainWindow::OnClosePressed);
    // Not a child widget: a child of the disabled main window would be disabled with it. It
    // stays above the main window as its transient window.
    status_->winId();
    if (QWindow* main_window = windowHandle()) status_->windowHandle()->setTransientParent(main_window);
    if (isVisible()) status_->move(geometry().center() - status_->rect().center());
    status_->show();
    status_->raise();
    status_->activateWindow();
}

bool MainWindow::Refreshing() const {
    return run_ && !run_finished_ && !stop_requested_ && run_->Progress().full_quality_bytes != 0;
}

void MainWindow::OnStopPressed() {
    if (!run_ || stop_requested_ || run_finished_) return;
    stop_requested_ = true;
    run_->RequestStop();
    EndAfterStop();
}

void MainWindow::EndAfterStop() {
    // Before anything was measured there is nothing to tell: the dialog just closes.
    if (run_ && run_->Progress().full_quality_bytes != 0 && status_) {
        services_.message_boxes->Show(status_, {kStoppedMessage, platform::kAppTitle, platform::kWarningStyle});
    }
    CloseStatusDialog();
}

void MainWindow::OnRunFinished(const pipeline::RunEnd& end) {
    if (!run_ || run_finished_) return;
    const bool stopped_already = stop_requested_;
    if (end.ended_like_stop) {
        run_finished_ = true;
        if (!stopped_already) {
            stop_requested_ = true;
            EndAfterStop();
        }
        return EndRunWhenOver();
    }
    // The last read-out shows the end of the run.
    if (status_ && !stopped_already && run_->Progress().full_quality_bytes != 0) status_->UpdateStatusReadouts();
    run_finished_ = true;
    if (status_) {
        status_->ShowCloseLabel();
        status_->ShowComplete(!stopped_already);
    }
    if (end.information_beep && services_.beep) services_.beep();
    // The check box is read now: it counts as the user left it during the run.
    if (!stopped_already && status_ && status_->AutoCloseChecked()) CloseStatusDialog();
    EndRunWhenOver();
}

void MainWindow::OnClosePressed() {
    if (!run_finished_) return;
    CloseStatusDialog();
}

void MainWindow::CloseStatusDialog() {
    if (status_) {
        option_.AutoCloseStatusDialog = status_->AutoCloseChecked();
        status_->hide();
        status_->deleteLater();
        status_ = nullptr;
    }
    activateWindow();
    EndRunWhenOver();
}

void MainWindow::EndRunWhenOver() {
    // After a stop the run may still be finishing: the window stays disabled until it has.
    if (!run_ || !run_finished_ || status_) return;
    full_quality_bytes_ = run_->Progress().full_quality_bytes;
    run_.reset();
    bridge_.reset();
    setEnabled(true);
    activateWindow();
}

void MainWindow::done(int result) {
    if (run_) return;
    QDialog::done(result);
}

}  // namespace ui
