#include "pipeline/run.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "engine/encoder_options.h"

namespace pipeline {
namespace {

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

RunProgress InitialProgress(const RunRequest& request, uint64_t target_bytes, uint64_t full_quality_bytes) {
    RunProgress progress;
    progress.target_bytes = target_bytes;
    progress.source = request.kind == InputKind::Clipboard ? std::string(kClipboardSource) : request.source;
    progress.destination = request.destination;
    progress.full_quality_bytes = full_quality_bytes;
    return progress;
}

// The machine's cores shared among the images in flight, unless the options say how many.
int32_t TrialsPerImage(const RunOptions& options, size_t in_flight) {
    if (options.trials_per_image > 0) return options.trials_per_image;
    const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max<int32_t>(1, cores / static_cast<int32_t>(in_flight));
}

// Whether the job's output place now holds a file of this run, which a later input must not replace.
bool LeftAnOutput(const ImageJob& job, const ImageOutcome& outcome) {
    return outcome.status == ImageOutcome::Status::Written || outcome.status == ImageOutcome::Status::WrittenOverTarget ||
           (outcome.status == ImageOutcome::Status::Unchanged && job.destination != job.source);
}

// A single JPEG file that was skipped ends the run the way a stop does, and neither it nor a
// single input whose picture could not be had ends with the information sound.
void NoteSingleInputEnding(const ImageJob& job, const ImageOutcome& outcome, RunEnd& end) {
    if (job.kind == ImageJob::Kind::Jpeg && outcome.status == ImageOutcome::Status::Skipped) {
        end.ended_like_stop = true;
        end.information_beep = false;
    }
    if (outcome.picture_unavailable) end.information_beep = false;
}

// What the images in flight share: which job comes next, the output places this run has left a
// file in, and the outcomes waiting to be told in the order of the inputs.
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

    // After a stop: every job that was never taken ends as not started.
    void FinishUntaken() {
        size_t first = 0;
        {
            std::lock_guard lock(mutex_);
            first = next_job_;
            next_job_ = plan_.jobs.size();
        }
        for (size_t index = first; index < plan_.jobs.size(); ++index) {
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

}  // namespace

Run::Run(RunRequest request, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
         RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes, RunOptions options)
    : Run(std::vector<RunRequest>{std::move(request)}, option, adv, services, observer, previous_full_quality_bytes,
          options) {}

Run::Run(std::vector<RunRequest> requests, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
         RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes, RunOptions options)
    : Run(PlanRun(requests.empty() ? std::vector<RunRequest>(1) : std::move(requests)), option, adv, services, observer,
          previous_full_quality_bytes, options) {}

Run::Run(RunPlan plan, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
         RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes, RunOptions options)
    : plan_(std::move(plan)),
      options_(options),
      option_(option),
      adv_(adv),
      target_bytes_(engine::TargetBytes(option.MaxSize, option.MaxSizeUnit)),
      services_(services),
      observer_(observer),
      progress_(InitialProgress(plan_.requests.empty() ? RunRequest{} : plan_.requests.front(), target_bytes_,
                                previous_full_quality_bytes)) {}

Run::~Run() {
    stop_.request_stop();
    Wait();
}

void Run::Start() {
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
}

void Run::Wait() {
    if (worker_.joinable()) worker_.join();
}

void Run::Work() {
    if (plan_.outputs.clash) {
        // Nothing of a run whose outputs would destroy its inputs is written.
        finished_ = true;
        observer_.RunFinished(RunEnd{});
        return;
    }
    MakeOutputFolders(plan_);
    const engine::EncoderOptions encoder = engine::EncoderOptionsFromSettings(option_, adv_);
    const uint64_t target = target_bytes_;
    const std::stop_token stop = stop_.get_token();
    const size_t in_flight = std::clamp<size_t>(static_cast<size_t>(std::max<int32_t>(options_.images_in_flight, 1)), 1,
                                                std::max<size_t>(plan_.jobs.size(), 1));
    const int32_t trials_at_once = TrialsPerImage(options_, in_flight);

    SerialObserver observer(observer_);
    RunEnd end;
    const bool single_input = plan_.requests.size() == 1 && plan_.requests.front().kind != InputKind::Folder;
    observer.JobsPlanned(plan_.jobs.size());
    JobBoard board(plan_, observer, single_input ? &end : nullptr);

    const auto work = [&] {
        while (const std::optional<JobBoard::Taken> taken = board.Take(stop)) {
            const size_t* index = &taken->index;  // as the rest of the loop names it
            const ImageJob& job = plan_.jobs[*index];
            progress_.Update([&](RunProgress& progress) {
                progress.source = job.source;
                progress.destination = job.destination;
            });
            observer.ImageStarted(job, *index);
            const RunRequest& request = plan_.requests[plan_.request_of[*index]];
            ImageWorkContext context{option_,
                                     adv_,
                                     encoder,
                                     target,
                                     request.plugin_patterns,
                                     taken->place_taken_by,
                                     plan_.outputs.places[*index],
                                     services_,
                                     observer,
                                     progress_,
                                     stop,
                                     trials_at_once,
                                     request.keep_file_times,
                                     request.keep_already_small};
            ImageOutcome outcome;
            try {
                outcome = ProcessImage(job, *index, context);
            } catch (const std::bad_alloc&) {
                // Memory for the run's own working buffers ran out: said once, and the run ends.
                outcome.status = ImageOutcome::Status::Failed;
                outcome.source = job.source;
                outcome.destination = job.destination;
                outcome.report = engine::ReportOf(engine::Reason::no_work_memory);
                if (!stop_.stop_requested()) observer.Notice(RunNotice{outcome.report, true});
                stop_.request_stop();
            }
            board.Finish(*index, std::move(outcome));
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < in_flight; ++i) helpers.emplace_back(work);
        work();
    }
    board.FinishUntaken();
    if (!single_input && !plan_.requests.empty()) {
        // The read-outs show the folders again, so the same run can be started at once.
        progress_.Update([&](RunProgress& progress) {
            progress.source = plan_.requests.front().source;
            progress.destination = plan_.requests.front().destination;
        });
    }
    finished_ = true;
    observer_.RunFinished(end);
}

}  // namespace pipeline
