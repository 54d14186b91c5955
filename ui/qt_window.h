#pragma once
// A widget as a window of the platform layer: it gets a handle, and every message posted to the
// handle arrives as an event of that number (33768 and the others are valid user event types).

#include <QPointer>
#include <QWidget>

#include "platform/window.h"

namespace ui {

class PostedEventWindow {
public:
    explicit PostedEventWindow(QWidget* widget);
    // Unregisters: later posts to the handle are dropped.
    ~PostedEventWindow();
    PostedEventWindow(const PostedEventWindow&) = delete;
    PostedEventWindow& operator=(const PostedEventWindow&) = delete;

    platform::WindowHandle Handle() const { return handle_; }

private:
    platform::WindowHandle handle_;
};

// The widget registered under a handle, or null (none, or gone). GUI thread only.
QWidget* WidgetFor(platform::WindowHandle window);

}  // namespace ui
