#pragma once
// A main window without windows: it starts a run for the context's input kind and reacts to the
// run messages as the desktop program's main window does, on the thread that calls Run. The
// command line drives its runs with it.

#include <atomic>
#include <functional>
#include <memory>

#include "engine/run_records.h"
#include "pipeline/thread_mgr.h"
#include "platform/window.h"

namespace pipeline {

class HeadlessRun {
public:
    // Makes itself the context's main window.
    HeadlessRun(engine::SettingsPair* settings, engine::JobContext* context);
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Told of every run message after it has been handled; `run` is null once the run is over.
    using Observer = std::function<void(uint32_t message, CThreadMgr* run)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }
    // Called with the new manager before its threads start (to set observers on its job object).
    void SetPrepare(std::function<void(CThreadMgr&)> prepare) { prepare_ = std::move(prepare); }
    // Whether the finished run's status is closed at once, as a user pressing "閉じる" would.
    void SetCloseWhenComplete(bool close) { close_when_complete_ = close; }

    // Starts the run and returns once both threads have said their last word.
    void Run();
    // Asks for a stop, as the status dialog's "中止" does; safe from any thread.
    void RequestCancel() const { platform::PostMessage(queue_.Handle(), engine::WM_JOB_CANCEL); }
    // A stand-in for the status dialog while it is open; none otherwise.
    bool StatusOpen() const { return status_open_; }

private:
    void Handle(uint32_t message);

    engine::SettingsPair* settings_;
    engine::JobContext* context_;
    platform::MessageQueue queue_;
    std::unique_ptr<CThreadMgr> run_;
    Observer observer_;
    std::function<void(CThreadMgr&)> prepare_;
    bool close_when_complete_ = true;
    bool status_open_ = false;
};

}  // namespace pipeline
