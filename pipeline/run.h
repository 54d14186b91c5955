#pragma once
// One run: the request planned into image jobs and processed on a worker thread of its own, with
// everything that happens told to a RunObserver. A front end creates it at its start command,
// reads Progress() whenever it likes, may ask for a stop at any time, and destroys it once the
// observer has been told that the run finished.

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <thread>

#include "engine/settings.h"
#include "pipeline/image_work.h"
#include "pipeline/planning.h"
#include "pipeline/run_observer.h"
#include "pipeline/run_progress.h"

namespace pipeline {

class Run {
public:
    // The settings are copied: a run reads the values of its start. `previous_full_quality_bytes`
    // is what the read-outs are scaled by until the first measurement of this run (the previous
    // run's, so that a second run's read-outs start at once).
    Run(RunRequest request, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
        RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes = 0);
    // Asks for a stop and waits for the worker.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Start();
    // Ends the run at its next step: within the count-down of the current image, and before the
    // next image. Safe from any thread.
    void RequestStop() { stop_.request_stop(); }
    bool StopRequested() const { return stop_.stop_requested(); }
    // True once the run has done its work, as the observer is told that it finished.
    bool Finished() const { return finished_.load(); }
    // Waits until the worker has ended.
    void Wait();

    RunProgress Progress() const { return progress_.Snapshot(); }

private:
    void Work();

    const RunRequest request_;
    const engine::OptionSettings option_;
    const engine::AdvOptionSettings adv_;
    const RunServices services_;
    RunObserver& observer_;
    ProgressBoard progress_;
    std::stop_source stop_;
    std::atomic<bool> finished_{false};
    std::thread worker_;
};

}  // namespace pipeline
