/*
 * Drives a CThreadMgr through a message queue that stands in for the main window. The constructor
 * points the context's main window at the queue. Run builds the manager, hands it to the prepare
 * hook, starts it and pumps messages until a handler drops it. Handle passes each message to the
 * manager, then to the observer.
 */
#include "pipeline/headless_run.h"

namespace pipeline {

HeadlessRun::HeadlessRun(engine::SettingsPair* settings, engine::JobContext* context)
    : settings_(settings), context_(context) {
    context_->MainWindow = queue_.Handle();
    context_->StatusWindow = platform::WindowHandle{};
}

HeadlessRun::~HeadlessRun() = default;

void HeadlessRun::Run() {
    context_->Simd = &settings_->Adv->SimdEnabled;
    run_ = std::make_unique<CThreadMgr>(settings_, context_);
    if (prepare_) prepare_(*run_);
    run_->StartForInputKind();
    // The loop ends only after OnJobFinished or OnStatusClosed returns true and run_ is reset. The
    // one-second wait just looks at run_ again.
    while (run_) {
        if (const auto message = queue_.WaitNext(std::chrono::milliseconds(1000))) Handle(*message);
    }
}

void HeadlessRun::Handle(uint32_t message) {
    switch (message) {
        case engine::WM_STATUS_OPEN:
            status_open_ = true;
            // The queue stands for the status dialog too: message boxes only need a live owner.
            context_->StatusWindow = queue_.Handle();
            break;
        case engine::WM_JOB_FINISHED:
            if (run_ && run_->OnJobFinished()) run_.reset();
            break;
        case engine::WM_JOB_CANCEL:
            if (run_) run_->OnJobCancel();
            break;
        case engine::WM_STATUS_COMPLETE:
            // Completion is acknowledged at once, as a user closing the status would, but only
            // while the status is open and auto-close is on.
            if (status_open_ && close_when_complete_ && run_) run_->OnCloseAck();
            break;
        case engine::WM_STATUS_CLOSE_ACK:
            if (run_) run_->OnCloseAck();
            break;
        case engine::WM_STATUS_CLOSE:
            status_open_ = false;
            context_->StatusWindow = platform::WindowHandle{};
            if (run_ && run_->OnStatusClosed()) run_.reset();
            break;
        default:
            break;
    }
    // The observer runs after handling, so it sees a null run once the manager has been dropped.
    if (observer_) observer_(message, run_.get());
}

}  // namespace pipeline
