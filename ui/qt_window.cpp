#include "ui/qt_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <map>
#include <mutex>

namespace ui {
namespace {

std::mutex& WidgetsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<uint64_t, QPointer<QWidget>>& Widgets() {
    static std::map<uint64_t, QPointer<QWidget>> widgets;
    return widgets;
}

}  // namespace

PostedEventWindow::PostedEventWindow(QWidget* widget) {
    // postEvent is safe from any thread and takes ownership of the event. The sink is only called
    // while the handle is registered, and the handle goes before the widget does; events still
    // queued when the widget is destroyed die with it.
    handle_ = platform::RegisterWindow([widget](uint32_t message) {
        QCoreApplication::postEvent(widget, new QEvent(static_cast<QEvent::Type>(message)));
    });
    std::lock_guard lock(WidgetsMutex());
    Widgets()[handle_.id] = QPointer<QWidget>(widget);
}

PostedEventWindow::~PostedEventWindow() {
    platform::UnregisterWindow(handle_);
    std::lock_guard lock(WidgetsMutex());
    Widgets().erase(handle_.id);
}

QWidget* WidgetFor(platform::WindowHandle window) {
    std::lock_guard lock(WidgetsMutex());
    const auto found = Widgets().find(window.id);
    return found == Widgets().end() ? nullptr : found->second.data();
}

}  // namespace ui
