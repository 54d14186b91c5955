// The main window's start command: the typed paths taken, the start checks in their order, and
// the run handed to the window's RunSession.

#include <QFileInfo>

#include "messages/outcomes.h"
#include "pipeline/file_facts.h"
#include "pipeline/planning.h"
#include "platform/message_boxes.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/run_session.h"
#include "ui/translations.h"

namespace ui {
namespace {

using pipeline::InputKind;

constexpr const char* kNoPicture =
    QT_TRANSLATE_NOOP("MainWindow", "ファイルサイズを調整する画像が読み込まれていません");
constexpr platform::MessageStyle kReplaceStyle{platform::MessageIcon::Warning, platform::MessageButtons::YesNo, false};

// A file's output named by an existing folder goes into that folder under the input's name (a
// picture of another format under its JPEG name), as on the command line; the clipboard has no
// name to give.
std::string OutputInFolder(InputKind kind, const std::string& source, const std::string& destination) {
    if (destination.empty() || !pipeline::IsDirectory(destination)) return destination;
    if (kind != InputKind::File && kind != InputKind::PluginFile) return destination;
    std::string name = FromQtPath(QFileInfo(ToQtPath(source)).fileName());
    if (kind == InputKind::PluginFile) name = pipeline::JpegNameFor(name);
    return destination.back() == '/' ? destination + name : destination + "/" + name;
}

}  // namespace

bool MainWindow::TakeTypedPaths() {
    // A path typed into a box counts as chosen, with the checks of the open command; the
    // clipboard's input box cannot be typed into. An empty box chooses nothing, even where a load
    // that failed had already taken its path as the source.
    if (input_kind_ != InputKind::Clipboard && shown_input_.isEmpty()) {
        source_path_.clear();
        several_sources_.clear();
    } else if (!several_sources_.empty() && shown_input_ == SeveralText()) {
        // Several files, as chosen.
    } else if (input_kind_ != InputKind::Clipboard && shown_input_ != ToQtPath(source_path_)) {
        if (!LoadInputOrSay(FromQtPath(shown_input_))) return false;
        RefreshControlStates();
    }
    if (shown_output_ != ToQtPath(destination_path_)) {
        destination_path_ = FromQtPath(shown_output_);
        // Typed, not chosen in the save dialog: the run asks before replacing a file there.
        replace_confirmed_.clear();
    }
    return true;
}

std::optional<std::vector<pipeline::RunRequest>> MainWindow::SeveralRequests() {
    std::vector<pipeline::RunRequest> requests;
    for (const std::string& source : several_sources_) {
        const pipeline::ClassifiedInput input = pipeline::ClassifyInput(source, PluginsInUse());
        if (input.refusal) {
            ShowReport(*input.refusal);
            return std::nullopt;
        }
        pipeline::RunRequest request = pipeline::MakeRunRequest(
            input.kind, source, OutputInFolder(input.kind, source, destination_path_), option_, patterns_);
        // Unattended like a folder, with every output there.
        request.keep_already_small = true;
        if (const std::optional<engine::Report> refusal = pipeline::StartRefusal(request, option_)) {
            ShowReport(*refusal);
            return std::nullopt;
        }
        // Their outputs go into a folder: the output must be one.
        if (!request.overwrite && !pipeline::IsDirectory(destination_path_)) {
            engine::Report refusal = engine::ReportOf(engine::Reason::invalid_output_folder);
            refusal.destination = destination_path_;
            ShowReport(refusal);
            return std::nullopt;
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

void MainWindow::OnStart() {
    // One run at a time: after a stop the run may still be finishing.
    if (RunInProgress()) return;
    if (!ReadEditBoxes()) return;
    if (!TakeTypedPaths()) return;
    ReadOptionControls();
    if (!several_sources_.empty()) {
        std::optional<std::vector<pipeline::RunRequest>> requests = SeveralRequests();
        if (!requests) return;
        pipeline::RunPlan plan = pipeline::PlanRun(std::move(*requests));
        if (const auto& clash = plan.outputs.clash) {
            ShowReport(*clash);
            return;
        }
        session_->Start(std::move(plan), option_, adv_, pipeline::RunServices{host_.get(), services_.clipboard},
                        option_.AutoCloseStatusDialog);
        return;
    }
    pipeline::RunRequest request = pipeline::MakeRunRequest(
        input_kind_, source_path_, OutputInFolder(input_kind_, source_path_, destination_path_), option_, patterns_);
    // A folder run goes unattended, and its output tree is complete: a picture already small
    // enough is copied there as it is.
    request.keep_already_small = input_kind_ == InputKind::Folder;
    if (const std::optional<engine::Report> refusal = pipeline::StartRefusal(request, option_)) {
        ShowReport(*refusal);
        return;
    }
    if (!loader_->HasPicture()) {
        ShowMessage(messages::Tr("MainWindow", kNoPicture), platform::kWarningStyle);
        return;
    }
    if (const std::optional<engine::Report> refusal = pipeline::FolderOutputRefusal(request)) {
        ShowReport(*refusal);
        return;
    }
    // Said once here rather than as the same failure of every picture of the run.
    if (const std::optional<engine::Report> refusal = pipeline::SettingsRefusal(option_, adv_)) {
        ShowReport(*refusal);
        return;
    }
    // Every output is checked before anything is written: none may land on an input.
    pipeline::RunPlan plan = pipeline::PlanRun({request});
    if (const auto& clash = plan.outputs.clash) {
        ShowReport(*clash);
        return;
    }
    // A file named in the output box is replaced only when the person says so, as the save
    // dialog asks; one chosen in that dialog was asked about there.
    if (!request.overwrite && request.kind != InputKind::Folder && plan.jobs.size() == 1 &&
        plan.outputs.places.front() == pipeline::OutputPlace::Replaces &&
        plan.jobs.front().destination != replace_confirmed_) {
        const platform::Message question{messages::ReplaceQuestion(plan.jobs.front().destination), platform::kAppTitle,
                                         kReplaceStyle};
        if (services_.message_boxes->Show(this, question) != platform::MessageAnswer::Yes) return;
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
