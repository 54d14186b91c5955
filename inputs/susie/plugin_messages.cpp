/*
 * Turns plug-in problems into engine reports. The plug-in file always goes in the report's other
 * path, and a helper failure adds a reason matching its kind, the failure's number and the
 * picture's path.
 */
#include "inputs/susie/plugin_messages.h"

namespace inputs {

engine::Report PluginReport(engine::Reason reason, const std::string& plugin) {
    engine::Report report;
    report.reason = reason;
    report.other_path = plugin;
    return report;
}

engine::Report PluginFailureReport(const PluginFailure& failure, const std::string& picture) {
    using engine::Reason;
    Reason reason = Reason::plugin_crashed;
    // Each failure kind maps to the reason of the same name. A kind outside those listed keeps
    // plugin_crashed, so the report always has a reason.
    switch (failure.kind) {
        case PluginFailure::Kind::Crashed: reason = Reason::plugin_crashed; break;
        case PluginFailure::Kind::Exited: reason = Reason::plugin_exited; break;
        case PluginFailure::Kind::TimedOut: reason = Reason::plugin_timed_out; break;
        case PluginFailure::Kind::Stopped: reason = Reason::plugin_stopped; break;
        case PluginFailure::Kind::BadAnswer: reason = Reason::plugin_bad_answer; break;
        case PluginFailure::Kind::NotStarted: reason = Reason::plugin_not_started; break;
    }
    engine::Report report = PluginReport(reason, failure.plugin);
    report.number = failure.number;
    report.path = picture;
    return report;
}

}  // namespace inputs
