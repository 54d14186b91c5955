#pragma once
// Where the running program lies, so that what ships with it (its plug-ins) is found wherever
// it is started from.

#include <string>

namespace platform {

// The folder of the running executable, links resolved; empty when it cannot be found.
std::string ExecutableFolder();

}  // namespace platform
