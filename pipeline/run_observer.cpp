/*
 * Maps each outcome status to its stable lower-case name; Failed, and any value outside the listed
 * ones, reaches the final return and is named "failed".
 */
#include "pipeline/run_observer.h"

namespace pipeline {

std::string_view StatusName(ImageOutcome::Status status) {
    using Status = ImageOutcome::Status;
    switch (status) {
        case Status::Written: return "written";
        case Status::Unchanged: return "unchanged";
        // The one name that differs from its enumerator: "over-target".
        case Status::WrittenOverTarget: return "over-target";
        case Status::Skipped: return "skipped";
        case Status::Stopped: return "stopped";
        case Status::NotStarted: return "not-started";
        case Status::Failed: break;
    }
    return "failed";
}

}  // namespace pipeline
