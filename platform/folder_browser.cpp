/*
 * Holds one process-wide folder-chooser function behind a mutex; BrowseFolder calls whichever one
 * is installed, and SetFolderBrowserImpl swaps it and hands back the old one.
 */
#include "platform/folder_browser.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& ImplMutex() {
    static std::mutex mutex;
    return mutex;
}

FolderBrowserImpl& CurrentImpl() {
    static FolderBrowserImpl impl;
    return impl;
}

}  // namespace

std::string BrowseFolder(WindowHandle owner, const std::string& title, bool allow_new_folder) {
    // Copied under the lock and called outside it, so an open dialog does not hold the mutex while
    // another thread replaces the function.
    FolderBrowserImpl impl;
    {
        std::lock_guard lock(ImplMutex());
        impl = CurrentImpl();
    }
    return impl ? impl(owner, title, allow_new_folder) : std::string();
}

FolderBrowserImpl SetFolderBrowserImpl(FolderBrowserImpl impl) {
    std::lock_guard lock(ImplMutex());
    FolderBrowserImpl previous = std::move(CurrentImpl());
    CurrentImpl() = std::move(impl);
    return previous;
}

}  // namespace platform
