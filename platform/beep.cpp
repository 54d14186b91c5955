/*
 * Plays the end-of-run sound through an implementation that can be swapped, guarded by a mutex.
 */
#include "platform/beep.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& ImplMutex() {
    static std::mutex mutex;
    return mutex;
}

BeepImpl& CurrentImpl() {
    static BeepImpl impl;
    return impl;
}

}  // namespace

void Beep(BeepKind kind) {
    BeepImpl impl;
    {
        std::lock_guard lock(ImplMutex());
        // Copied under the lock and called outside it, so an implementation that calls SetBeepImpl
        // cannot deadlock.
        impl = CurrentImpl();
    }
    if (impl) impl(kind);
}

BeepImpl SetBeepImpl(BeepImpl impl) {
    std::lock_guard lock(ImplMutex());
    BeepImpl previous = std::move(CurrentImpl());
    CurrentImpl() = std::move(impl);
    return previous;
}

}  // namespace platform
