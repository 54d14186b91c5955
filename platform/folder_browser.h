#pragma once
// The front end's folder chooser. The desktop program installs its dialog; without one the
// answer is always "cancelled" (the empty text).

#include <functional>
#include <string>

#include "platform/window.h"

namespace platform {

using FolderBrowserImpl =
    std::function<std::string(WindowHandle owner, const std::string& title, bool allow_new_folder)>;

std::string BrowseFolder(WindowHandle owner, const std::string& title, bool allow_new_folder);
// Returns the previous implementation.
FolderBrowserImpl SetFolderBrowserImpl(FolderBrowserImpl impl);

}  // namespace platform
