#pragma once
// The system sound that ends a run. The front end installs how it sounds; the default is silence.

#include <functional>

namespace platform {

enum class BeepKind { Information };

using BeepImpl = std::function<void(BeepKind)>;

void Beep(BeepKind kind);
// Returns the previous implementation; an empty function restores silence.
BeepImpl SetBeepImpl(BeepImpl impl);

}  // namespace platform
