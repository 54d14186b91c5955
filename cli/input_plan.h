#pragma once
// What tessavo-cli's inputs become: one run request per input, classified as the main window
// classifies an input (folder, JPEG name, a format a plug-in reads), with its output place
// resolved. The checks of the command line come here: an output the input itself, an output
// beside --overwrite, more inputs than a file output can take.

#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/settings.h"
#include "pipeline/planning.h"

namespace inputs {
class SusiePluginHost;
}

namespace cli {

struct InputPlan {
    std::vector<pipeline::RunRequest> requests;
    // Inputs that cannot be run at all, each with its message (they count as failed).
    struct Refused {
        std::string input;
        std::string message;
    };
    std::vector<Refused> refused;
    // A mistake of the command line itself (exit status 2); empty when there is none.
    std::string usage_error;
};

// `host` may be null (no plug-ins). Output folders that do not exist yet are made here.
InputPlan PlanInputs(const Invocation& invocation, const engine::OptionSettings& option,
                     const engine::AdvOptionSettings& adv, const inputs::SusiePluginHost* host,
                     const std::string& plugin_patterns);

}  // namespace cli
