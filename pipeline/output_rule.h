#pragma once
// The one rule for where a run's outputs may go, decided before anything is written and used by
// both front ends. Every destination is resolved by identity (platform/file_identity: the file it
// leads to after links, or the nearest existing folder and the names below it) and compared with
// every input and every other destination of the run, folder walks included:
// - an output that lands on an input of the run, where the job does not replace its own input in
//   place, refuses the whole run (the clash names both);
// - two outputs that land in one place: the later input waits for the earlier and is skipped when
//   the earlier left a file there;
// - an output place that already holds a file is replaced only where the job replaces its own
//   input in place or the policy allows it; otherwise the job is skipped;
// - when the policy keeps finished outputs, a JPEG file already at the place and within the limit
//   is left as it is and the job counts as done; keeping never grants a replacement;
// - an output place that holds something other than a regular file (a folder, a device, a FIFO,
//   a socket) is never written.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/report.h"
#include "pipeline/image_job.h"

namespace pipeline {

struct OutputPolicy {
    // Whether an output place that already holds a file (other than the job's own input in place)
    // may be replaced: in the desktop program the user chose it in a dialog that asked; on the
    // command line only --force says so.
    bool replace_existing = true;
    // A JPEG file already at a job's (first) output place, no larger than this, is an output of an
    // earlier run that was cut off: it is kept and the job counts as done. None: not asked for.
    std::optional<uint64_t> keep_existing_up_to;
};

// What a job's output place holds before the run.
enum class OutputPlace {
    New,           // nothing yet
    Replaces,      // a file that the job may replace
    ExistingKept,  // a file that the job may not replace: it is skipped
    NotAFile,      // a folder, device, FIFO or socket: never written
    KeptExisting,  // a JPEG file within the policy's limit: left as it is, the job done
};

inline constexpr size_t kNoEarlierJob = SIZE_MAX;

struct OutputCheck {
    std::vector<OutputPlace> places;          // one for each job
    std::vector<size_t> earlier_same_place;   // the earlier job whose output lands in the same place
    // An output that would land on an input of the run (output_is_input: the input as the path, the
    // output as the destination); when set, nothing of the run may be written.
    std::optional<engine::Report> clash;
};

OutputCheck CheckOutputs(const std::vector<ImageJob>& jobs, const OutputPolicy& policy);

}  // namespace pipeline
