#pragma once
// What the plug-in host tells, as reports: a problem met while loading, and a failure of a plug-in's
// helper process with the plug-in and the picture.

#include <string>

#include "engine/report.h"
#include "inputs/susie/plugin_failure.h"

namespace inputs {

// A report about a plug-in file or folder (`plugin`, said as the report's other path).
engine::Report PluginReport(engine::Reason reason, const std::string& plugin);
// What happened to the plug-in, and the picture when there is one (empty: none).
engine::Report PluginFailureReport(const PluginFailure& failure, const std::string& picture);

}  // namespace inputs
