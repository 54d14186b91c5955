#include "ui/run_bridge.h"

#include <QMetaObject>
#include <memory>
#include <optional>

namespace ui {

struct RunBridge::Pending {
    std::optional<platform::MessageAnswer> answer;
};

platform::MessageAnswer RunBridge::Notice(const pipeline::RunNotice& notice) {
    {
        std::lock_guard lock(mutex_);
        if (released_) return handlers_.unseen_notice(notice);
    }
    auto pending = std::make_shared<Pending>();
    // Queued to the context: when it is gone the call is dropped, and Release has let the worker
    // go on.
    QMetaObject::invokeMethod(
        &context_,
        [this, pending, notice] {
            const platform::MessageAnswer answer = handlers_.notice(notice);
            {
                std::lock_guard lock(mutex_);
                pending->answer = answer;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return pending->answer.has_value() || released_; });
    if (pending->answer) return *pending->answer;
    lock.unlock();
    return handlers_.unseen_notice(notice);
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
