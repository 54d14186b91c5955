#pragma once
// Carries a run's calls from its worker thread to the GUI thread: a notice is handed to the GUI
// thread while the worker waits until it has been seen; an image's outcome and the end of the run
// are handed over without waiting. Everything else a run tells is read from its progress instead.

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "pipeline/run_observer.h"

namespace ui {

class RunBridge : public pipeline::RunObserver {
public:
    // Called on the GUI thread, in the event loop of `context`'s thread. A call that is still
    // queued when `context` goes away is dropped.
    struct Handlers {
        // Shows the notice and returns once it has been seen.
        std::function<void(const pipeline::RunNotice&)> notice;
        std::function<void(const pipeline::RunEnd&)> finished;
        // Each image's outcome, in the order of the inputs, before the end of the run (may be empty).
        std::function<void(const pipeline::ImageOutcome&)> image_finished;
    };

    RunBridge(QObject& context, Handlers handlers) : context_(context), handlers_(std::move(handlers)) {}
    ~RunBridge() override { Release(); }
    RunBridge(const RunBridge&) = delete;
    RunBridge& operator=(const RunBridge&) = delete;

    void Notice(const pipeline::RunNotice& notice) override;
    void ImageFinished(const pipeline::ImageOutcome& outcome, size_t index) override;
    void RunFinished(const pipeline::RunEnd& end) override;

    // Lets a worker that waits for a notice go on, and every later notice too: the window that would
    // have shown the box is going away.
    void Release();

private:
    struct Pending;

    QObject& context_;
    const Handlers handlers_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool released_ = false;
};

}  // namespace ui
