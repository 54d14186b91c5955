#pragma once
// What tessavo-cli's inputs become: one run request per input, classified by the rule that the
// main window uses too (folder, JPEG name, a format a plug-in reads), with its output place
// resolved. The checks of the command line's own shape come here (an existing second picture of
// two arguments, an output beside --overwrite; a "-" was put in the place of its stream before); where the outputs may go is decided for the
// whole run by the output rule (pipeline/output_rule.h). Nothing is made or written here.

#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/report.h"
#include "engine/settings.h"
#include "pipeline/planning.h"

namespace inputs {
class SusiePluginHost;
}

namespace cli {

struct InputPlan {
    std::vector<pipeline::RunRequest> requests;
    // Inputs that cannot be run at all, each with why (they count as failed).
    std::vector<engine::Report> refused;
    // A mistake of the command line itself (exit status 2); empty when there is none.
    std::string usage_error;
};

// `option` are the settings of the run, whose OverWrite is the command line's --overwrite; `host`
// may be null (no plug-ins).
InputPlan PlanInputs(const Invocation& invocation, const engine::OptionSettings& option,
                     const engine::AdvOptionSettings& adv, const inputs::SusiePluginHost* host,
                     const std::string& plugin_patterns);

}  // namespace cli
