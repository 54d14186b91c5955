#include "ui/run_bridge.h"

#include <QMetaObject>
#include <memory>

namespace ui {

struct RunBridge::Pending {
    bool seen = false;
};

void RunBridge::Notice(const pipeline::RunNotice& notice) {
    {
        std::lock_guard lock(mutex_);
        if (released_) return;
    }
    auto pending = std::make_shared<Pending>();
    // Queued to the context: when it is gone the call is dropped, and Release has let the worker
    // go on.
    QMetaObject::invokeMethod(
        &context_,
        [this, pending, notice] {
            handlers_.notice(notice);
            {
                std::lock_guard lock(mutex_);
                pending->seen = true;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return pending->seen || released_; });
}

void RunBridge::ImageFinished(const pipeline::ImageOutcome& outcome, size_t /*index*/) {
    if (!handlers_.image_finished) return;
    // Queued like the end of the run, so that every outcome is there before it.
    QMetaObject::invokeMethod(
        &context_, [image_finished = handlers_.image_finished, outcome] { image_finished(outcome); },
        Qt::QueuedConnection);
}

void RunBridge::RunFinished(const pipeline::RunEnd& end) {
    // The handler is copied: the end of a run may let its bridge go while the handler runs.
    QMetaObject::invokeMethod(&context_, [finished = handlers_.finished, end] { finished(end); }, Qt::QueuedConnection);
}

void RunBridge::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    answered_.notify_all();
}

}  // namespace ui
