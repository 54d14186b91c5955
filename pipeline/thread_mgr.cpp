/*
 * Resets the run's output records, creates the job object, then starts one worker thread and one
 * monitor thread per run. The message handlers flip one flag per thread, and the run is over once
 * both have cleared. The destructor joins both threads.
 */
#include "pipeline/thread_mgr.h"

namespace pipeline {

CThreadMgr::CThreadMgr(engine::SettingsPair* settings, engine::JobContext* context)
    : Settings(settings), Context(context) {
    engine::PrepareImageInfo(*context->Image, *settings->Option);

    // FullQualitySize keeps the previous run's value: the status read-outs start from it.
    engine::OutputInfo& output = *context->Output;
    // FullQualitySize is kept on purpose, but these four start each run at zero.
    output.Quality = 0;
    output.CurrentSize = 0;
    output.TargetSize = 0;
    output.ExifSize = 0;

    Func = std::make_unique<CThreadFunc>(settings, context);
}

CThreadMgr::~CThreadMgr() {
    // Joins only threads that were started, so a manager that was never started destroys cleanly.
    if (worker_.joinable()) worker_.join();
    if (monitor_.joinable()) monitor_.join();
}

void CThreadMgr::Start(void (*procedure)(CThreadFunc*)) {
    CancelRequested = 0;
    worker_ = std::thread(procedure, Func.get());
    worker_active_ = true;
    // The job thread is already running when this flag is set.
    Func->SetFlag(Func->Running, 1);
    platform::PostMessage(Context->MainWindow, engine::WM_STATUS_OPEN);
    monitor_ = std::thread(RunMonitor, Func.get());
    monitor_active_ = true;
}

void CThreadMgr::StartFileJob() { Start(RunFileJob); }
void CThreadMgr::StartFolderJob() { Start(RunFolderJob); }
void CThreadMgr::StartClipboardJob() { Start(RunClipboardJob); }
void CThreadMgr::StartPluginJob() { Start(RunPluginJob); }

void CThreadMgr::StartForInputKind() {
    switch (Context->InputKind) {
        case engine::FolderInput: return StartFolderJob();
        case engine::ClipboardInput: return StartClipboardJob();
        case engine::PluginInput: return StartPluginJob();
        default: return StartFileJob();
    }
}

// Whichever of OnJobFinished and OnStatusClosed comes second returns true, so exactly one of them
// reports the run as over.
bool CThreadMgr::OnJobFinished() {
    worker_active_ = false;
    Func->SetFlag(Func->Running, 0);
    return !monitor_active_;
}

void CThreadMgr::OnJobCancel() {
    // Sets both the manager's flag and the job's own flag, which the job thread polls.
    CancelRequested = 1;
    Func->SetFlag(Func->Cancel, 1);
}

void CThreadMgr::OnCloseAck() { Func->SetFlag(Func->CloseAck, 1); }

bool CThreadMgr::OnStatusClosed() {
    monitor_active_ = false;
    return !worker_active_;
}

}  // namespace pipeline
