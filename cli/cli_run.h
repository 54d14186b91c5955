#pragma once
// One run of tessavo-cli: the input classified as the main window classifies it, the output
// resolved, the run driven to its end with progress and messages on standard error, and a
// summary on standard output.

#include <vector>

#include "cli/options.h"
#include "engine/settings.h"
#include "pipeline/run_observer.h"

namespace cli {

struct RunSummary {
    std::vector<pipeline::ImageOutcome> outcomes;
    bool every_input_written() const;
};

// 0 when every input was written, 1 otherwise (including a run that could not start).
int RunCommandLine(const Invocation& invocation, engine::OptionSettings& option, engine::AdvOptionSettings& adv);

}  // namespace cli
