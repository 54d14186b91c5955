/*
 * Runs a planned list of image jobs on a worker thread of its own. The request and request-list
 * constructors delegate, through PlanRun, to the plan constructor, which copies the settings and
 * works out the target in bytes. Start launches Work: it makes the output folders, builds the
 * encoder options and an optional trial pool, and, for a set under one budget, measures the set
 * first. It then lets in_flight threads take jobs from a JobBoard and process them through
 * ContextFor and Process. The destructor asks for a stop and joins the worker, so a Run must
 * outlive its thread's use of observer_ and progress_.
 */
#include "pipeline/run.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "engine/encoder_options.h"
#include "pipeline/job_board.h"

namespace pipeline {
namespace {

RunProgress InitialProgress(const RunRequest& request, uint64_t target_bytes, uint64_t full_quality_bytes) {
    RunProgress progress;
    progress.target_bytes = target_bytes;
    // A clipboard run shows the clipboard marker as its source, in place of its source field.
    progress.source = request.kind == InputKind::Clipboard ? std::string(kClipboardSource) : request.source;
    progress.destination = request.destination;
    // The previous run's size at full quality lets the read-outs scale before this run measures
    // its own.
    progress.full_quality_bytes = full_quality_bytes;
    return progress;
}

// The cores the options name, or the machine's.
int32_t RunCores(const RunOptions& options) {
    if (options.cores > 0) return options.cores;
    // hardware_concurrency may report 0 when it is unknown; the max keeps at least one core.
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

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
    // The stop comes first so that a running worker ends at its next step instead of finishing
    // every job before the join.
    stop_.request_stop();
    Wait();
}

void Run::Start() {
    // While a worker thread is held, a second Start does nothing.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
}

void Run::Wait() {
    if (worker_.joinable()) worker_.join();
}

ImageWorkContext Run::ContextFor(size_t index, const engine::EncoderOptions& encoder,
                                 std::optional<std::string> place_taken_by, RunObserver& observer, int32_t cores,
                                 engine::TrialPool* pool) {
    // request_of links the job to its own request, so each job uses its own plugin patterns and
    // file-time and keep-small choices.
    const RunRequest& request = plan_.requests[plan_.request_of[index]];
    return ImageWorkContext{option_,
                            adv_,
                            encoder,
                            target_bytes_,
                            request.plugin_patterns,
                            std::move(place_taken_by),
                            plan_.outputs.places[index],
                            services_,
                            observer,
                            progress_,
                            stop_.get_token(),
                            cores,
                            pool,
                            options_.full_quality_readout,
                            request.keep_file_times,
                            request.keep_already_small};
}

ImageOutcome Run::Process(const ImageJob& job, size_t index, ImageWorkContext& context, RunObserver& observer,
                          engine::TrialPool* pool) {
    ImageOutcome outcome;
    try {
        // The image's own work takes a core of the pool; its search lends it back.
        const engine::TrialPool::Hold core(pool);
        outcome = ProcessImage(job, index, context);
    } catch (const std::bad_alloc&) {
        // Memory for the run's own working buffers ran out: said once, and the run ends.
        outcome.status = ImageOutcome::Status::Failed;
        outcome.source = job.source;
        outcome.destination = job.destination;
        outcome.report = engine::ReportOf(engine::Reason::no_work_memory);
        // No notice is given when a stop was already asked. The stop that follows ends the other
        // images in flight and keeps later jobs from starting; any other exception is not caught
        // here.
        if (!stop_.stop_requested()) observer.Notice(RunNotice{outcome.report, true});
        stop_.request_stop();
    }
    return outcome;
}

void Run::Work() {
    if (plan_.outputs.clash) {
        // Nothing of a run whose outputs would destroy its inputs is written.
        finished_ = true;
        // A clash returns before MakeOutputFolders, so not even a folder is made, and the run ends
        // with an empty RunEnd.
        observer_.RunFinished(RunEnd{});
        return;
    }
    // A failure to make a folder is not acted on here.
    MakeOutputFolders(plan_);
    const engine::EncoderOptions encoder = engine::EncoderOptionsFromSettings(option_, adv_);
    const std::stop_token stop = stop_.get_token();
    // A setting of 0 or less counts as 1, and the count is capped at the number of jobs: 8 in
    // flight with 3 jobs gives 3, and 0 jobs gives 1.
    const size_t in_flight = std::clamp<size_t>(static_cast<size_t>(std::max<int32_t>(options_.images_in_flight, 1)), 1,
                                                std::max<size_t>(plan_.jobs.size(), 1));
    const int32_t cores = RunCores(options_);
    // One pool for the whole run; with a single core the trials stay on the images' threads.
    std::optional<engine::TrialPool> pool;
    if (cores > 1) pool.emplace(cores);

    SerialObserver observer(observer_);
    RunEnd end;
    // Only a run of one non-folder request gives the board the RunEnd to fill in.
    const bool single_input = plan_.requests.size() == 1 && plan_.requests.front().kind != InputKind::Folder;
    observer.JobsPlanned(plan_.jobs.size());
    JobBoard board(plan_, observer, single_input ? &end : nullptr);

    // A set under one budget is measured first; nothing is written until its quality is known.
    std::optional<SetRun> set;
    if (option_.TotalSizeTarget) set.emplace(MeasureSet(encoder, cores, observer));
    std::mutex total_mutex;

    const auto work = [&] {
        while (const std::optional<JobBoard::Taken> taken = board.Take(stop)) {
            const size_t* index = &taken->index;  // as the rest of the loop names it
            const ImageJob& job = plan_.jobs[*index];
            // A job whose ending the set measurement already settled is finished without being
            // processed again.
            if (set && set->finals[*index]) {
                board.Finish(*index, std::move(*set->finals[*index]));
                continue;
            }
            progress_.Update([&](RunProgress& progress) {
                progress.source = job.source;
                progress.destination = job.destination;
            });
            observer.ImageStarted(job, *index);
            ImageWorkContext context = ContextFor(*index, encoder, taken->place_taken_by, observer, cores,
                                                  pool ? &*pool : nullptr);
            if (set) {
                // In a set, each image is held to the set's per-file target instead of the run's
                // target, and is given its own SetWork.
                context.target_bytes = set->per_file_bytes;
                context.set = &set->work[*index];
            }
            ImageOutcome outcome = Process(job, *index, context, observer, pool ? &*pool : nullptr);
            // Only outcomes that left an output or stayed unchanged count toward the set's total;
            // the mutex orders the additions of the threads in flight.
            if (set && (LeftAnOutput(job, outcome) || outcome.status == ImageOutcome::Status::Unchanged)) {
                std::lock_guard lock(total_mutex);
                set->outcome.total_bytes += outcome.size;
            }
            board.Finish(*index, std::move(outcome));
        }
    };
    {
        std::vector<std::jthread> helpers;
        // This thread also works, so in_flight - 1 helpers give in_flight workers; leaving the
        // block joins every helper before the untaken jobs are ended.
        for (size_t i = 1; i < in_flight; ++i) helpers.emplace_back(work);
        work();
    }
    // After a stop, a set's pictures that ended before it keep their endings.
    board.FinishUntaken([&](size_t index) -> std::optional<ImageOutcome> {
        // A job never taken ends with its set ending when it has one; otherwise the board is given
        // nothing for it.
        if (!set || !set->finals[index]) return std::nullopt;
        return std::move(set->finals[index]);
    });
    if (set) end.set = set->outcome;
    if (!single_input && !plan_.requests.empty()) {
        // The read-outs show the folders again, so the same run can be started at once.
        progress_.Update([&](RunProgress& progress) {
            progress.source = plan_.requests.front().source;
            progress.destination = plan_.requests.front().destination;
        });
    }
    // finished_ is set before the observer is told, so Finished() is already true inside
    // RunFinished.
    finished_ = true;
    observer_.RunFinished(end);
}

}  // namespace pipeline
