#pragma once
// The user's configuration folder, as the XDG base directories say: ${XDG_CONFIG_HOME:-$HOME/.config}.

#include <string>

namespace platform {

// Empty when neither variable is set (an empty variable counts as unset, as in the shell).
std::string UserConfigFolder();

// Creates the folder and the folders above it that are missing; false (errno telling why) when it
// cannot.
bool MakeFolders(const std::string& path);

}  // namespace platform
