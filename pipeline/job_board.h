#pragma once
// What the images of a run in flight share: one observer call at a time, which job comes next, the
// output places this run has left a file in, and the outcomes waiting to be told in the order of
// the inputs.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "pipeline/planning.h"
#include "pipeline/run_observer.h"

namespace pipeline {

// Hands the observer one call at a time, whichever image's thread makes it.
class SerialObserver : public RunObserver {
public:
    explicit SerialObserver(RunObserver& observer) : observer_(observer) {}
    void JobsPlanned(size_t count) override {
        std::lock_guard lock(mutex_);
        observer_.JobsPlanned(count);
    }
    void ImageStarted(const ImageJob& job, size_t index) override {
        std::lock_guard lock(mutex_);
        observer_.ImageStarted(job, index);
    }
    void Progress(const ImageProgress& progress) override {
        std::lock_guard lock(mutex_);
        observer_.Progress(progress);
    }
    void Notice(const RunNotice& notice) override {
        std::lock_guard lock(mutex_);
        observer_.Notice(notice);
    }
    void ImageFinished(const ImageOutcome& outcome, size_t index) override {
        std::lock_guard lock(mutex_);
        observer_.ImageFinished(outcome, index);
    }

private:
    RunObserver& observer_;
    std::mutex mutex_;
};

// Whether the job's output place now holds a file of this run, which a later input must not replace.
inline bool LeftAnOutput(const ImageJob& job, const ImageOutcome& outcome) {
    return outcome.status == ImageOutcome::Status::Written || outcome.status == ImageOutcome::Status::WrittenOverTarget ||
           (outcome.status == ImageOutcome::Status::Unchanged && job.destination != job.source);
}

// A single JPEG file that was skipped ends the run the way a stop does, and neither it nor a
// single input whose picture could not be had ends with the information sound.
inline void NoteSingleInputEnding(const ImageJob& job, const ImageOutcome& outcome, RunEnd& end) {
    if (job.kind == ImageJob::Kind::Jpeg && outcome.status == ImageOutcome::Status::Skipped) {
        end.ended_like_stop = true;
        end.information_beep = false;
    }
    if (outcome.picture_unavailable) end.information_beep = false;
}

// Which job comes next, the output places this run has left a file in, and the outcomes waiting
// to be told in the order of the inputs.
class JobBoard {
public:
    // `single_input_end` is given when the run has one input that is no folder: how that input
    // ended decides how the run ends.
    JobBoard(const RunPlan& plan, RunObserver& observer, RunEnd* single_input_end)
        : plan_(plan),
          observer_(observer),
          single_input_end_(single_input_end),
          finished_(plan.jobs.size(), false),
          place_taken_by_(plan.jobs.size()),
          outcomes_(plan.jobs.size()) {}

    struct Taken {
        size_t index;
        // The input whose output this run already left in the job's output place, if any.
        std::optional<std::string> place_taken_by;
    };
    // The next job, once an earlier job whose output lands in the same place has finished; none
    // when every job is taken or a stop was requested.
    std::optional<Taken> Take(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        if (stop.stop_requested() || next_job_ == plan_.jobs.size()) return std::nullopt;
        const size_t index = next_job_++;
        const size_t earlier = plan_.outputs.earlier_same_place[index];
        if (earlier == kNoEarlierJob) return Taken{index, std::nullopt};
        finished_one_.wait(lock, [&] { return finished_[earlier]; });
        return Taken{index, place_taken_by_[earlier]};
    }

    // After a stop: every job that was never taken ends as not started, or as `known` says.
    void FinishUntaken(const std::function<std::optional<ImageOutcome>(size_t)>& known = {}) {
        size_t first = 0;
        {
            std::lock_guard lock(mutex_);
            first = next_job_;
            next_job_ = plan_.jobs.size();
        }
        for (size_t index = first; index < plan_.jobs.size(); ++index) {
            if (known) {
                if (std::optional<ImageOutcome> outcome = known(index)) {
                    Finish(index, std::move(*outcome));
                    continue;
                }
            }
            ImageOutcome outcome;
            outcome.status = ImageOutcome::Status::NotStarted;
            outcome.source = plan_.jobs[index].source;
            outcome.destination = plan_.jobs[index].destination;
            outcome.report = engine::ReportOf(engine::Reason::not_started);
            outcome.report.path = outcome.source;
            outcome.report.destination = outcome.destination;
            Finish(index, std::move(outcome));
        }
    }

    // Records the job's outcome and tells every outcome now due: a later image's waits for the
    // earlier ones.
    void Finish(size_t index, ImageOutcome outcome) {
        std::lock_guard lock(mutex_);
        const ImageJob& job = plan_.jobs[index];
        // Taken for the later jobs of the same place once any job of this run left a file there.
        const size_t earlier = plan_.outputs.earlier_same_place[index];
        if (LeftAnOutput(job, outcome)) {
            place_taken_by_[index] = job.source;
        } else if (earlier != kNoEarlierJob) {
            place_taken_by_[index] = place_taken_by_[earlier];
        }
        finished_[index] = true;
        outcomes_[index] = std::move(outcome);
        for (; next_told_ < outcomes_.size() && outcomes_[next_told_]; ++next_told_) {
            const ImageOutcome& told = *outcomes_[next_told_];
            observer_.ImageFinished(told, next_told_);
            if (single_input_end_) NoteSingleInputEnding(plan_.jobs[next_told_], told, *single_input_end_);
            outcomes_[next_told_].reset();
        }
        finished_one_.notify_all();
    }

private:
    const RunPlan& plan_;
    RunObserver& observer_;
    RunEnd* single_input_end_;
    std::mutex mutex_;
    std::condition_variable finished_one_;
    size_t next_job_ = 0;
    std::vector<bool> finished_;
    std::vector<std::optional<std::string>> place_taken_by_;
    std::vector<std::optional<ImageOutcome>> outcomes_;
    size_t next_told_ = 0;
};

}  // namespace pipeline
