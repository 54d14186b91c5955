#pragma once
// What a run tells its front end as it goes: an image started, a trial's progress, a notice that
// needs an answer (the run's message boxes, with their texts, titles and styles), an image's
// outcome, and the end of the run. Calls come from the run's worker thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/image_job.h"
#include "pipeline/run_progress.h"
#include "pipeline/set_search.h"
#include "engine/report.h"

namespace pipeline {

// Something a person is told during the run, at once: the run waits until it has been seen.
struct RunNotice {
    engine::Report report;
    // Whether the box belongs to the window that shows the run (the status dialog, while it is
    // there) or to no window (libjpeg's own errors, the messages of the run's image loader).
    bool owned_by_run_window = true;
};

struct ImageOutcome {
    // Unchanged: already under the target and kept as it was (copied to its output place, or left
    // where it is), for runs that ask for it. Stopped: begun, and ended by a stop; NotStarted: a
    // stop came before it began.
    enum class Status { Written, WrittenOverTarget, Unchanged, Skipped, Failed, Stopped, NotStarted };
    Status status = Status::Failed;
    std::string source;
    std::string destination;
    // Why it ended so, with the facts (reason fits for a picture written under its target).
    engine::Report report;
    int32_t quality = 0;  // of a written file
    uint64_t size = 0;    // of a written or unchanged file, Exif included
    // The picture itself could not be had (a clipboard or plug-in import, its pixels or their
    // conversion failed).
    bool picture_unavailable = false;
    // A picture that no quality brought under the target, written smaller: its size before and
    // as written (both empty when it kept its size).
    PictureSize shrunk_from;
    PictureSize shrunk_to;
};

// The status's stable name, as --json and the library give it ("over-target").
std::string_view StatusName(ImageOutcome::Status status);

struct ImageProgress {
    size_t index = 0;  // of the image in the run's jobs
    int32_t quality = 0;
    uint64_t current_bytes = 0;  // the trial's size, Exif included
    uint64_t target_bytes = 0;   // the target the user asked for
    // The trial passed the target and stopped there: current_bytes is no size of a stream.
    bool over_target = false;
};

struct RunEnd {
    // A single JPEG file that was skipped ends the run the way a stop does.
    bool ended_like_stop = false;
    // The information sound that says a run has done its work: not after a skipped single file
    // or a single input whose picture could not be had.
    bool information_beep = true;
    // A run of a set under one budget: its common quality, total and budget.
    std::optional<SetOutcome> set;
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Once, before the first image starts: how many images the run has.
    virtual void JobsPlanned(size_t /*count*/) {}
    virtual void ImageStarted(const ImageJob& /*job*/, size_t /*index*/) {}
    virtual void Progress(const ImageProgress& /*progress*/) {}
    // Tells the notice and returns once it has been seen; the worker waits until then.
    virtual void Notice(const RunNotice& notice) = 0;
    // Every job of the run gets its outcome, in input order: those a stop kept from starting too.
    virtual void ImageFinished(const ImageOutcome& /*outcome*/, size_t /*index*/) {}
    // The worker's last act: after this the run touches nothing of the observer's.
    virtual void RunFinished(const RunEnd& /*end*/) {}
};

}  // namespace pipeline
