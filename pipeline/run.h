#pragma once
// One run: the request (or several, as a command line's inputs are) planned into image jobs and
// processed on a worker thread of its own, with everything that happens told to a RunObserver.
// The jobs of several requests are those of one run: the later of two inputs with one output
// name is skipped, whichever request each came from. A front end creates it at its start command,
// reads Progress() whenever it likes, may ask for a stop at any time, and destroys it once the
// observer has been told that the run finished.
//
// With RunOptions::images_in_flight above 1, that many images are processed at once. The trials
// of every image's search run on one pool of the run, a worker a core, so that the images in
// flight never ask for more cores than there are and a slow picture's search gets the cores the
// others no longer use. The outputs are those of one image at a time: an input whose output name an
// earlier input takes waits for that one. The observer is called by one thread at a time; its
// ImageStarted and Progress calls of different images may interleave (they carry the image's
// index), ImageFinished comes in the order of the inputs.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include "engine/settings.h"
#include "pipeline/image_work.h"
#include "pipeline/planning.h"
#include "pipeline/run_observer.h"
#include "pipeline/run_progress.h"
#include "pipeline/set_search.h"

namespace pipeline {

struct RunOptions {
    // Images processed at once (held to at least 1). The desktop program keeps 1 and gives the
    // cores to the trials of its one image.
    int32_t images_in_flight = 1;
    // The cores the run's trials share (its pool's workers), and the most trials one image's
    // search runs at once; 0: the machine's cores. With 1 every trial runs on its image's own
    // thread, one after the other.
    int32_t cores = 0;
    // A set under one budget (TotalSizeTarget): the target each output also stays under, beside
    // the budget of all of them; 0 for none.
    uint64_t per_file_bytes = 0;
    // The read-outs of the status dialog are scaled by the size at 100 (RunProgress's
    // full_quality_bytes), which costs a whole count of the largest stream; a front end without
    // them lets that trial stop at the target as the others do.
    bool full_quality_readout = true;
};

class Run {
public:
    // The settings are copied: a run reads the values of its start. `previous_full_quality_bytes`
    // is what the read-outs are scaled by until the first measurement of this run (the previous
    // run's, so that a second run's read-outs start at once).
    Run(RunRequest request, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
        RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes = 0,
        RunOptions options = {});
    // Several requests in one run, their jobs in the order of the requests; at least one.
    Run(std::vector<RunRequest> requests, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
        RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes = 0,
        RunOptions options = {});
    // A run planned by the front end (PlanRun), whose output check it has looked at. A plan whose
    // outputs clash with its inputs writes nothing: the run only tells that it finished.
    Run(RunPlan plan, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
        RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes = 0,
        RunOptions options = {});
    // Asks for a stop and waits for the worker.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Start();
    // Ends the run at its next step: within the count-down of every image in flight (their trials
    // are abandoned), and before the next image. Safe from any thread.
    void RequestStop() { stop_.request_stop(); }
    bool StopRequested() const { return stop_.stop_requested(); }
    // True once the run has done its work, as the observer is told that it finished.
    bool Finished() const { return finished_.load(); }
    // Waits until the worker has ended.
    void Wait();

    RunProgress Progress() const { return progress_.Snapshot(); }
    // The target in bytes, worked out once from the settings of the run's start.
    uint64_t TargetBytes() const { return target_bytes_; }

private:
    // A set under one budget, measured: each job's order for the write, the endings of the jobs
    // that did not reach the set (or of every job, when the set writes nothing), and the set's own.
    struct SetRun {
        uint64_t per_file_bytes = 0;  // the per-file target as a job takes it (kNoTarget for none)
        std::vector<SetMember> members;
        std::vector<SetWork> work;
        std::vector<std::optional<ImageOutcome>> finals;
        SetOutcome outcome;
        SetShrink shrink;  // the common factor the set is written at, when shrunk
    };

    void Work();
    SetRun MeasureSet(const engine::EncoderOptions& encoder, int32_t cores, RunObserver& observer);
    // The largest common factor (as the set's largest picture's longer side) at which the set fits
    // at `quality`; none when not even the smallest does, or at a stop.
    template <typename MeasureFn>
    std::optional<SetShrink> ShrinkSet(SetRun& set, int32_t quality, MeasureFn& measure);
    ImageWorkContext ContextFor(size_t index, const engine::EncoderOptions& encoder,
                                std::optional<std::string> place_taken_by, RunObserver& observer, int32_t cores,
                                engine::TrialPool* pool);
    ImageOutcome Process(const ImageJob& job, size_t index, ImageWorkContext& context, RunObserver& observer,
                         engine::TrialPool* pool);

    const RunPlan plan_;
    const RunOptions options_;
    const engine::OptionSettings option_;
    const engine::AdvOptionSettings adv_;
    const uint64_t target_bytes_;
    const RunServices services_;
    RunObserver& observer_;
    ProgressBoard progress_;
    std::stop_source stop_;
    std::atomic<bool> finished_{false};
    std::thread worker_;
};

}  // namespace pipeline
