#include "pipeline/run.h"

#include "engine/encoder_options.h"

namespace pipeline {
namespace {

RunProgress InitialProgress(const RunRequest& request, const engine::OptionSettings& option,
                            uint64_t full_quality_bytes) {
    RunProgress progress;
    progress.target_bytes = engine::TargetBytes(option.MaxSize, option.MaxSizeUnit);
    progress.source = request.kind == InputKind::Clipboard ? std::string(kClipboardMarker) : request.source;
    progress.destination = request.destination;
    progress.full_quality_bytes = full_quality_bytes;
    return progress;
}

}  // namespace

Run::Run(RunRequest request, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
         RunServices services, RunObserver& observer, uint64_t previous_full_quality_bytes)
    : request_(std::move(request)),
      option_(option),
      adv_(adv),
      services_(services),
      observer_(observer),
      progress_(InitialProgress(request_, option_, previous_full_quality_bytes)) {}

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
    const std::vector<ImageJob> jobs = PlanJobs(request_);
    const engine::EncoderOptions encoder = engine::EncoderOptionsFromSettings(option_, adv_);
    const uint64_t target = engine::TargetBytes(option_.MaxSize, option_.MaxSizeUnit);
    std::set<std::string> written;
    ImageWorkContext context{option_, adv_, encoder, target, request_.plugin_patterns, written, services_, observer_,
                             progress_, stop_.get_token()};

    RunEnd end;
    const bool single_input = request_.kind != InputKind::Folder;
    for (size_t index = 0; index < jobs.size(); ++index) {
        if (stop_.stop_requested()) break;
        const ImageJob& job = jobs[index];
        progress_.Update([&](RunProgress& progress) {
            progress.source = job.source;
            progress.destination = job.destination;
        });
        observer_.ImageStarted(job, index);
        const ImageOutcome outcome = ProcessImage(job, index, context);
        if (outcome.status == ImageOutcome::Status::Written || outcome.status == ImageOutcome::Status::WrittenOverTarget) {
            written.insert(job.destination);
        }
        observer_.ImageFinished(outcome, index);
        if (single_input && job.kind == ImageJob::Kind::Jpeg && outcome.status == ImageOutcome::Status::Skipped) {
            end.ended_like_stop = true;
            end.information_beep = false;
        }
        if (single_input && outcome.picture_unavailable) end.information_beep = false;
    }
    if (!single_input) {
        // The read-outs show the folders again, so the same run can be started at once.
        progress_.Update([&](RunProgress& progress) {
            progress.source = request_.source;
            progress.destination = request_.destination;
        });
    }
    finished_ = true;
    observer_.RunFinished(end);
}

}  // namespace pipeline
