#pragma once
// One call of tessavo-cli: the inputs planned, the run driven to its end with progress and
// messages on standard error, and a summary (text or JSON) on standard output.

#include "cli/options.h"
#include "engine/settings.h"

namespace cli {

// Flushes standard output; false (after saying so on standard error) when what was written there
// did not reach it.
bool FlushStandardOutput();

// 0 when every input ended under its target, 1 when any did not, 2 for a mistake of the command
// line found while planning.
int RunCommandLine(const Invocation& invocation, engine::OptionSettings& option, engine::AdvOptionSettings& adv);

}  // namespace cli
