#include "platform/message_boxes.h"
#include "ui/run_bridge.h"

#include <QMetaObject>
#include <optional>

#include "messages/wording.h"
#include "ui/main_window.h"
#include "ui/status_dialog.h"

namespace ui {

struct RunBridge::Pending {
    bool seen = false;
};

void RunBridge::Notice(const pipeline::RunNotice& notice) {
    auto pending = std::make_shared<Pending>();
    // Queued to the window: when the window is gone the call is dropped, and Release has let the
    // worker go on.
    QMetaObject::invokeMethod(
        &window_,
        [this, pending, notice] {
            QWidget* owner = notice.owned_by_run_window ? window_.status_ : nullptr;
            window_.services_.message_boxes->Show(owner, messages::Box(notice.report));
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

void RunBridge::RunFinished(const pipeline::RunEnd& end) {
    QMetaObject::invokeMethod(&window_, [this, end] { window_.OnRunFinished(end); }, Qt::QueuedConnection);
}

void RunBridge::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    answered_.notify_all();
}

}  // namespace ui
