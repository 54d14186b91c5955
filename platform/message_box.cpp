/*
 * Routes each message box through one installed function shared by the whole process under one
 * mutex; with none installed, the text goes to standard error and gets the affirmative answer.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& ImplMutex() {
    static std::mutex mutex;
    return mutex;
}

MessageBoxImpl& CurrentImpl() {
    static MessageBoxImpl impl;
    return impl;
}

}  // namespace

MessageAnswer AffirmativeAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

MessageAnswer ShowMessage(WindowHandle owner, const std::string& text, const std::string& title,
                          MessageStyle style) {
    MessageBoxImpl impl;
    {
        std::lock_guard lock(ImplMutex());
        // Copied under the lock, called after it: a box waiting for its answer holds up no other
        // box and no SetMessageBoxImpl.
        impl = CurrentImpl();
    }
    if (impl) return impl(owner, text, title, style);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return AffirmativeAnswer(style.buttons);
}

MessageBoxImpl SetMessageBoxImpl(MessageBoxImpl impl) {
    std::lock_guard lock(ImplMutex());
    MessageBoxImpl previous = std::move(CurrentImpl());
    CurrentImpl() = std::move(impl);
    return previous;
}

}  // namespace platform
