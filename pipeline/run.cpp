#include "pipeline/run.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>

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
    platform::MessageAnswer Notice(const RunNotice& notice) override {
        std::lock_guard lock(mutex_);
        return observer_.Notice(notice);
    }
    void ImageFinished(const ImageOutcome& outcome, size_t index) override {
        std::lock_guard lock(mutex_);
        observer_.ImageFinished(outcome, index);
    }

private:
    RunObserver& observer_;
    std::mutex mutex_;
};

RunProgress InitialProgress(const RunRequest& request, const engine::OptionSettings& option,
                            uint64_t full_quality_bytes) {
    RunProgress progress;
    progress.target_bytes = engine::TargetBytes(option.MaxSize, option.MaxSizeUnit);
    progress.source = request.kind == InputKind::Clipboard ? std::string(kClipboardMarker) : request.source;
    progress.destination = request.destination;
    progress.full_quality_bytes = full_quality_bytes;
    return progress;
}

// Every request's jobs in the order of the requests, each with the request it came from and the
// earlier job with the same output name, which it waits for: whether that one wrote its output
// decides whether this one may.
struct PlannedRun {
    std::vector<ImageJob> jobs;
    std::vector<const RunRequest*> requests;
    std::vector<size_t> earlier_same_name;  // SIZE_MAX for none
};

PlannedRun PlanRun(const std::vector<RunRequest>& requests) {
    PlannedRun plan;
    for (const RunRequest& request : requests) {
        for (ImageJob& job : PlanJobs(request)) {
            plan.jobs.push_back(std::move(job));
            plan.requests.push_back(&request);
        }
    }
    plan.earlier_same_name.assign(plan.jobs.size(), SIZE_MAX);
    std::map<std::string, size_t> last;
    for (size_t index = 0; index < plan.jobs.size(); ++index) {
        const auto [at, inserted] = last.try_emplace(plan.jobs[index].destination, index);
        if (!inserted) {
            plan.earlier_same_name[index] = at->second;
            at->second = index;
        }
    }
    return plan;
}

// The machine's cores shared among the images in flight, unless the options say how many.
int32_t TrialsPerImage(const RunOptions& options, size_t in_flight) {
    if (options.trials_per_image > 0) return options.trials_per_image;
    const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max<int32_t>(1, cores / static_cast<int32_t>(in_flight));
}

// Whether the job's output name now holds a file of this run, which a later input must not replace.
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

}  // namespace

Run::Run(RunRequest request, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
         RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes, RunOptions options)
    : Run(std::vector<RunRequest>{std::move(request)}, option, adv, services, observer, previous_full_quality_bytes,
          options) {}

Run::Run(std::vector<RunRequest> requests, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
         RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes, RunOptions options)
    : requests_(requests.empty() ? std::vector<RunRequest>(1) : std::move(requests)),
      options_(options),
      option_(option),
      adv_(adv),
      services_(services),
      observer_(observer),
      progress_(InitialProgress(requests_.front(), option_, previous_full_quality_bytes)) {}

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
    const PlannedRun plan = PlanRun(requests_);
    const std::vector<ImageJob>& jobs = plan.jobs;
    const engine::EncoderOptions encoder = engine::EncoderOptionsFromSettings(option_, adv_);
    const uint64_t target = engine::TargetBytes(option_.MaxSize, option_.MaxSizeUnit);
    const std::stop_token stop = stop_.get_token();
    const size_t in_flight =
        std::clamp<size_t>(static_cast<size_t>(std::max<int32_t>(options_.images_in_flight, 1)), 1, std::max<size_t>(jobs.size(), 1));
    const int32_t trials_at_once = TrialsPerImage(options_, in_flight);

    SerialObserver observer(observer_);
    std::mutex mutex;
    std::condition_variable finished_one;
    size_t next_job = 0;
    std::vector<bool> finished(jobs.size(), false);
    std::vector<std::optional<ImageOutcome>> outcomes(jobs.size());
    size_t next_told = 0;
    std::set<std::string> written;
    RunEnd end;
    const bool single_input = requests_.size() == 1 && requests_.front().kind != InputKind::Folder;
    observer.JobsPlanned(jobs.size());

    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            if (stop.stop_requested() || next_job == jobs.size()) return;
            const size_t index = next_job++;
            const ImageJob& job = jobs[index];
            if (plan.earlier_same_name[index] != SIZE_MAX) {
                finished_one.wait(lock, [&] { return finished[plan.earlier_same_name[index]]; });
            }
            // Only this job's own output name is ever looked up.
            std::set<std::string> taken;
            if (written.count(job.destination) != 0) taken.insert(job.destination);
            lock.unlock();

            progress_.Update([&](RunProgress& progress) {
                progress.source = job.source;
                progress.destination = job.destination;
            });
            observer.ImageStarted(job, index);
            const RunRequest& request = *plan.requests[index];
            ImageWorkContext context{option_, adv_,    encoder,  target, request.plugin_patterns, taken, services_,
                                     observer, progress_, stop, trials_at_once, request.keep_file_times,
                                     request.keep_already_small};
            ImageOutcome outcome = ProcessImage(job, index, context);

            lock.lock();
            if (LeftAnOutput(job, outcome)) written.insert(job.destination);
            finished[index] = true;
            outcomes[index] = std::move(outcome);
            // In the order of the inputs: a later image's outcome waits for the earlier ones.
            for (; next_told < jobs.size() && outcomes[next_told]; ++next_told) {
                const ImageOutcome& told = *outcomes[next_told];
                observer.ImageFinished(told, next_told);
                if (single_input) NoteSingleInputEnding(jobs[next_told], told, end);
                outcomes[next_told].reset();
            }
            finished_one.notify_all();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < in_flight; ++i) helpers.emplace_back(work);
        work();
    }
    if (!single_input) {
        // The read-outs show the folders again, so the same run can be started at once.
        progress_.Update([&](RunProgress& progress) {
            progress.source = requests_.front().source;
            progress.destination = requests_.front().destination;
        });
    }
    finished_ = true;
    observer_.RunFinished(end);
}

}  // namespace pipeline
