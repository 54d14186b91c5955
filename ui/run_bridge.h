#pragma once
// The main window's side of a run: the run's notices become message boxes on the GUI thread,
// worded, owned by the status dialog while it is there, while the run's worker waits until they
// are closed; the
// end of the run is handed to the main window on the GUI thread.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "pipeline/run_observer.h"

namespace ui {

class MainWindow;

class RunBridge : public pipeline::RunObserver {
public:
    explicit RunBridge(MainWindow& window) : window_(window) {}
    ~RunBridge() override { Release(); }
    RunBridge(const RunBridge&) = delete;
    RunBridge& operator=(const RunBridge&) = delete;

    void Notice(const pipeline::RunNotice& notice) override;
    void RunFinished(const pipeline::RunEnd& end) override;

    // Lets a worker that waits for a box go on: the window that would have shown it is going away.
    void Release();

private:
    struct Pending;

    MainWindow& window_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool released_ = false;
};

}  // namespace ui
