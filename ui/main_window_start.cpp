// The main window's start command: the typed paths taken, the start checks in their order, and
// the run handed to the window's RunSession.

#include "pipeline/planning.h"
#include "platform/message_boxes.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/run_session.h"

namespace ui {
namespace {

using pipeline::InputKind;

constexpr const char* kNoPicture = "ファイルサイズを調整する画像が読み込まれていません";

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
    if (RunInProgress()) return;
    if (!ReadEditBoxes()) return;
    if (!TakeTypedPaths()) return;
    ReadOptionControls();
    const pipeline::RunRequest request =
        pipeline::MakeRunRequest(input_kind_, source_path_, destination_path_, option_, patterns_);
    if (const std::optional<engine::Report> refusal = pipeline::StartRefusal(request, option_)) {
        ShowReport(*refusal);
        return;
    }
    if (!loader_->HasPicture()) {
        ShowMessage(kNoPicture, platform::kWarningStyle);
        return;
    }
    if (const std::optional<engine::Report> refusal = pipeline::FolderOutputRefusal(request)) {
        ShowReport(*refusal);
        return;
    }
    // Every output is checked before anything is written: none may land on an input.
    pipeline::RunPlan plan = pipeline::PlanRun({request});
    if (const auto& clash = plan.outputs.clash) {
        ShowReport(*clash);
        return;
    }
    session_->Start(std::move(plan), option_, adv_, pipeline::RunServices{host_.get(), services_.clipboard},
                    option_.AutoCloseStatusDialog);
}

void MainWindow::done(int result) {
    // The program never ends under a working run.
    if (RunInProgress()) return;
    QDialog::done(result);
}

}  // namespace ui
