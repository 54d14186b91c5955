#include "ui/run_session.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "messages/outcomes.h"
#include "messages/wording.h"
#include "platform/message_boxes.h"
#include "ui/run_bridge.h"
#include "ui/status_dialog.h"
#include "ui/translations.h"

namespace ui {
RunSession::RunSession(QWidget& window, WindowMessageBoxes& boxes, std::function<void()> beep)
    : window_(window), boxes_(boxes), beep_(std::move(beep)) {}

RunSession::~RunSession() {
    if (run_) {
        run_->RequestStop();
        bridge_->Release();
        run_.reset();
    }
    delete status_;
    status_ = nullptr;
}

void RunSession::ShowRunNotice(const pipeline::RunNotice& notice) {
    // Out of memory for the run's own buffers ends the run, and a set out of reach writes nothing:
    // those are boxes in any run, not a row of the list that belongs to no picture.
    const bool ends_the_run = notice.report.reason == engine::Reason::no_work_memory ||
                              notice.report.reason == engine::Reason::set_unreachable;
    if (lists_pictures_ && !ends_the_run) {
        if (status_) status_->AddNotice(notice.report);
        return;
    }
    QWidget* owner = notice.owned_by_run_window ? status_ : nullptr;
    boxes_.Show(owner, messages::Box(notice.report));
}

void RunSession::Start(pipeline::RunPlan plan, const engine::OptionSettings& option,
                       const engine::AdvOptionSettings& adv, pipeline::RunServices services, bool auto_close) {
    if (state_ != State::Idle) return;
    window_.setEnabled(false);
    state_ = State::Running;
    const bool single_input = plan.requests.size() == 1 && plan.requests.front().kind != pipeline::InputKind::Folder;
    lists_pictures_ = !single_input;
    // A folder's pictures are named from the folder on.
    const std::string base_folder = plan.requests.size() == 1 && !single_input ? plan.requests.front().source
                                                                               : std::string();
    outcomes_.clear();
    outcomes_.reserve(plan.jobs.size());
    bridge_ = std::make_unique<RunBridge>(
        *this, RunBridge::Handlers{[this](const pipeline::RunNotice& notice) { ShowRunNotice(notice); },
                                   [this](const pipeline::RunEnd& end) { OnRunFinished(end); },
                                   [this](const pipeline::ImageOutcome& outcome) { outcomes_.push_back(outcome); }});
    run_ = std::make_unique<pipeline::Run>(std::move(plan), option, adv, services, *bridge_, full_quality_bytes_);
    OpenStatusDialog(auto_close, base_folder);
    run_->Start();
}

void RunSession::OpenStatusDialog(bool auto_close, const std::string& base_folder) {
    status_ = new StatusDialog([this] { return run_ ? run_->Progress() : pipeline::RunProgress{}; },
                               [this] { return Refreshing(); }, lists_pictures_, base_folder);
    status_->SetAutoClose(auto_close);
    connect(status_, &StatusDialog::stopRequested, this, &RunSession::OnStopPressed);
    connect(status_, &StatusDialog::closeRequested, this, &RunSession::OnClosePressed);
    // Not a child widget: a child of the disabled main window would be disabled with it. It
    // stays above the main window as its transient window.
    status_->winId();
    if (QWindow* main_window = window_.windowHandle()) status_->windowHandle()->setTransientParent(main_window);
    if (window_.isVisible()) status_->move(window_.geometry().center() - status_->rect().center());
    status_->show();
    status_->raise();
    status_->activateWindow();
}

namespace {

// Whether the run has something to show: a measurement, or a set it measures.
bool HasReadouts(const pipeline::RunProgress& progress) { return progress.full_quality_bytes != 0 || progress.set; }

}  // namespace

bool RunSession::Refreshing() const { return state_ == State::Running && HasReadouts(run_->Progress()); }

void RunSession::OnStopPressed() {
    if (state_ != State::Running) return;
    state_ = State::Stopping;
    run_->RequestStop();
    EndAfterStop();
}

void RunSession::EndAfterStop() {
    // Before anything was measured there is nothing to tell: the dialog just closes.
    if (run_ && HasReadouts(run_->Progress()) && status_) {
        boxes_.Show(status_,
                    {messages::Tr("StatusDialog", kStoppedMessage), platform::kAppTitle, platform::kWarningStyle});
    }
    CloseStatusDialog();
}

void RunSession::OnRunFinished(const pipeline::RunEnd& end) {
    if (state_ != State::Running && state_ != State::Stopping) return;
    const bool stopped_already = state_ == State::Stopping;
    state_ = State::Ended;
    if (end.ended_like_stop) {
        if (!stopped_already) EndAfterStop();
        return EndRunWhenOver();
    }
    if (status_) {
        // The last read-out shows the end of the run.
        if (!stopped_already && HasReadouts(run_->Progress())) status_->UpdateStatusReadouts();
        if (lists_pictures_) status_->ShowResults(outcomes_);
        status_->ShowCloseLabel();
        status_->ShowComplete(!stopped_already);
    }
    if (end.information_beep && beep_) beep_();
    // The check box is read now: it counts as the user left it during the run. A list with a
    // picture that missed its target stays open to be read.
    const bool missed = std::any_of(outcomes_.begin(), outcomes_.end(), [](const pipeline::ImageOutcome& outcome) {
        return messages::MissedTarget(outcome.status);
    });
    if (!stopped_already && status_ && status_->AutoCloseChecked() && !(lists_pictures_ && missed)) CloseStatusDialog();
    EndRunWhenOver();
}

void RunSession::OnClosePressed() {
    if (state_ != State::Ended) return;
    CloseStatusDialog();
}

void RunSession::CloseStatusDialog() {
    if (status_) {
        const bool auto_close = status_->AutoCloseChecked();
        status_->hide();
        status_->deleteLater();
        status_ = nullptr;
        emit dialogClosed(auto_close);
    }
    window_.activateWindow();
    EndRunWhenOver();
}

void RunSession::EndRunWhenOver() {
    // After a stop the run may still be finishing: the window stays disabled until it has.
    if (state_ != State::Ended || status_) return;
    full_quality_bytes_ = run_->Progress().full_quality_bytes;
    run_.reset();
    bridge_.reset();
    state_ = State::Idle;
    window_.setEnabled(true);
    window_.activateWindow();
}

}  // namespace ui
