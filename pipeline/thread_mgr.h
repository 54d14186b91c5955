#pragma once
// A run: prepares the run records, owns the job object and starts the job thread (one procedure
// per input kind) and the monitor thread. The main window creates it at the start command and
// deletes it once both WM_JOB_FINISHED and WM_STATUS_CLOSE have arrived.

#include <memory>
#include <thread>

#include "engine/run_records.h"
#include "pipeline/thread_func.h"

namespace pipeline {

class CThreadMgr {
public:
    // Fills ImageInfo and OutputInfo from the settings and creates the job object.
    CThreadMgr(engine::SettingsPair* settings, engine::JobContext* context);
    // Waits for both threads, which have posted their last message by the time this is called.
    virtual ~CThreadMgr();
    CThreadMgr(const CThreadMgr&) = delete;
    CThreadMgr& operator=(const CThreadMgr&) = delete;

    void StartFileJob();
    void StartFolderJob();
    void StartClipboardJob();
    void StartPluginJob();
    // The start operation that matches the context's InputKind.
    void StartForInputKind();

    // The main window's reactions to the run messages that address the manager. The two that end
    // a thread's part return true when the run is over and the manager may be deleted.
    bool OnJobFinished();   // WM_JOB_FINISHED
    void OnJobCancel();     // WM_JOB_CANCEL
    void OnCloseAck();      // WM_STATUS_CLOSE_ACK
    bool OnStatusClosed();  // WM_STATUS_CLOSE

    // Whether the job and monitor threads have not yet reported their end.
    bool Worker() const { return worker_active_; }
    bool Monitor() const { return monitor_active_; }

    int32_t CancelRequested = 0;
    std::unique_ptr<CThreadFunc> Func;
    engine::SettingsPair* Settings;
    engine::JobContext* Context;

private:
    void Start(void (*procedure)(CThreadFunc*));

    std::thread worker_;
    std::thread monitor_;
    bool worker_active_ = false;
    bool monitor_active_ = false;
};

// The thread procedures.
void RunFileJob(CThreadFunc* job);
void RunFolderJob(CThreadFunc* job);
void RunClipboardJob(CThreadFunc* job);
void RunPluginJob(CThreadFunc* job);
void RunMonitor(CThreadFunc* job);

}  // namespace pipeline
