#pragma once
// Runs a piece of work on the GUI thread and waits for its result, so that a run's worker thread
// can use what only the GUI thread may touch (message boxes, the clipboard); called on the GUI
// thread, the work runs at once.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <type_traits>
#include <utility>

namespace ui {

inline bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template <typename Work>
auto RunOnGuiThread(Work&& work) -> decltype(work()) {
    using Result = decltype(work());
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return work();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(app, [&work] { work(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(app, [&work, &result] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace ui
