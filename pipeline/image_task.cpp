#include "pipeline/image_task.h"

#include <algorithm>

#include "engine/count_down.h"
#include "engine/picture_resize.h"
#include "engine/shrink_to_fit.h"

namespace pipeline {

using engine::Reason;
using engine::Report;
using Status = ImageOutcome::Status;

ImageTask::ImageTask(const ImageJob& job, size_t index, ImageWorkContext& context)
    : job_(job), index_(index), context_(context) {
    outcome_.source = job.source;
    outcome_.destination = job.destination;
}

// ---- Reports and endings ----

Report ImageTask::About(Reason reason) const {
    Report report = engine::ReportOf(reason);
    report.path = job_.source;
    report.destination = job_.destination;
    report.limit_bytes = context_.target_bytes;
    report.unit = context_.option.MaxSizeUnit;
    return report;
}

// How close the search came: the size the file would have had, beside the limit.
Report ImageTask::Reached(Reason reason, uint64_t bytes) const {
    Report report = About(reason);
    report.bytes = bytes;
    return report;
}

void ImageTask::Tell(const Report& report) {
    // libjpeg's own messages belong to no window; everything else to the one that shows the run.
    context_.observer.Notice(RunNotice{report, report.reason != Reason::codec_error});
}

void ImageTask::Warn(const Report& report) {
    if (!context_.adv.NoErrorMessage) Tell(report);
}

void ImageTask::End(Status status, const Report& report) {
    outcome_.status = status;
    outcome_.report = report;
}

void ImageTask::Fail(const Report& report) {
    Tell(report);
    End(Status::Failed, report);
}

void ImageTask::Skip(const Report& report) {
    Warn(report);
    End(Status::Skipped, report);
}

void ImageTask::Stopped() { End(Status::Stopped, About(Reason::stopped)); }

void ImageTask::FailWith(Report report) {
    if (report.reason != Reason::stopped) {
        if (report.path.empty()) report.path = job_.source;
        Tell(report);
        if (!context_.stop.stop_requested()) return End(Status::Failed, report);
    }
    Stopped();
}

void ImageTask::TellCodecError(const std::string& message) {
    Report report = About(Reason::codec_error);
    report.detail = message;
    Tell(report);
}

// ---- The input ----

void ImageTask::RememberSourceTimes() {
    if (context_.keep_file_times) source_times_ = platform::ReadFileTimes(job_.source);
}

uint64_t ImageTask::PixelLimit() const {
    return context_.option.PixelLimit > 0 ? static_cast<uint64_t>(context_.option.PixelLimit)
                                          : engine::kDefaultPixelLimit;
}

// ---- Progress: the run's board and its observer hear the same, from here alone ----

void ImageTask::ResetProgress(uint64_t stream_target, uint64_t exif_bytes) {
    exif_bytes_ = exif_bytes;
    context_.progress.Update([&](RunProgress& progress) {
        progress.quality = 100;
        progress.current_bytes = 0;
        progress.exif_bytes = exif_bytes;
        // A set's read-outs keep its budget.
        if (!context_.set) progress.target_bytes = stream_target + exif_bytes;
        progress.shrunk_from = {};
        progress.shrunk_to = {};
    });
}

void ImageTask::NoteExifBytes(uint64_t exif_bytes) {
    context_.progress.Update([&](RunProgress& progress) { progress.exif_bytes = exif_bytes; });
}

void ImageTask::OnTrial(const engine::TrialReport& trial) {
    if (!trial.error.empty()) TellCodecError(trial.error);
    const uint64_t with_exif = trial.size + exif_bytes_;
    uint64_t target = 0;
    context_.progress.Update([&](RunProgress& progress) {
        if (trial.full_quality) progress.full_quality_bytes = with_exif;
        if (trial.published) {
            progress.quality = trial.quality;
            progress.current_bytes = with_exif;
        }
        target = progress.target_bytes;
    });
    if (trial.published) {
        context_.observer.Progress(ImageProgress{index_, trial.quality, with_exif, target, trial.over_target});
    }
}

// ---- The search and the write ----

void ImageTask::SearchAndWrite(engine::SearchablePicture picture, uint64_t stream_target,
                               const std::vector<uint8_t>& exif, const WholePicture& whole_picture,
                               UprightPicture upright_picture) {
    upright_picture_ = std::move(upright_picture);
    if (context_.set) return ForSet(picture, stream_target, exif);
    const engine::SearchPlan plan = engine::SearchPlanFromSettings(context_.option, stream_target);
    engine::SearchResult result = Search(picture, plan);
    if ((result.status == engine::SearchStatus::Unreachable || result.status == engine::SearchStatus::OverTargetAtFloor) &&
        context_.option.ShrinkToFit && whole_picture) {
        // The picture's own size at the shrink quality tells the search where to start; then
        // nothing of it is needed any more: the smaller ones are made from the whole.
        const uint64_t whole_size = SizeAtShrinkQuality(picture, plan);
        picture.Release();
        if (ShrinkAndWrite(plan, exif, whole_size, whole_picture)) return;
    }
    // The picture is made again upright for a stream without its Exif segment: not both at once.
    if (result.status == engine::SearchStatus::OverTargetAtFloor && upright_picture_) picture.Release();
    WriteResult(std::move(result), exif);
}

engine::SearchResult ImageTask::Search(const engine::SearchablePicture& picture, engine::SearchPlan plan) {
    const engine::PictureTrials trials(picture, context_.encoder);
    plan.parallel_trials = trials.TrialsAtOnce(std::max<int32_t>(context_.trials_at_once, 1));
    plan.pool = context_.pool;
    plan.full_quality_whole = context_.full_quality_readout;
    return engine::SearchQuality(
        trials.Trials(), plan, [this](const engine::TrialReport& trial) { OnTrial(trial); }, context_.stop);
}

void ImageTask::WriteResult(engine::SearchResult result, const std::vector<uint8_t>& exif) {
    outcome_.quality = result.quality;
    switch (result.status) {
        case engine::SearchStatus::Unreachable: {
            const Report report = Reached(Reason::unreachable, result.size + exif.size());
            Warn(report);
            outcome_.size = result.size + exif.size();
            return End(Status::Failed, report);
        }
        case engine::SearchStatus::Stopped:
            return Stopped();
        case engine::SearchStatus::Failed:
            if (!result.error.empty()) TellCodecError(result.error);
            return Fail(About(Reason::write_failed));
        case engine::SearchStatus::OverTargetAtFloor: {
            // Written at the lowest quality although it is too large, and without the Exif
            // segment, which would only make it larger.
            if (!exif.empty() && !TurnUpright(result.stream, result.quality)) return;
            const Report report = Reached(Reason::at_floor, result.stream.size());
            Warn(report);
            if (!Write({}, result.stream)) return;
            outcome_.size = result.stream.size();
            return End(Status::WrittenOverTarget, report);
        }
        case engine::SearchStatus::Fits:
            if (!Write(exif, result.stream)) return;
            outcome_.size = result.stream.size() + exif.size();
            return End(Status::Written, Reached(Reason::fits, outcome_.size));
    }
}

// ---- A picture of a set under one budget ----
// Measured: its own count-down under the per-file target first (the first pass), then its stream
// at each common quality asked for, never above its own answer. Written: at the quality the set
// decided. Nothing is written while the set is measured.

void ImageTask::ForSet(const engine::SearchablePicture& picture, uint64_t stream_target,
                       const std::vector<uint8_t>& exif) {
    SetWork& work = *context_.set;
    SetMember& member = *work.member;
    const engine::PictureTrials trials(picture, context_.encoder);
    const engine::QualityTrials& trial = trials.Trials();
    if (work.step == SetWork::Step::Write) {
        engine::TrialStream stream = trial.Encode(work.output.quality);
        if (!stream.ok) {
            if (!stream.error.empty()) TellCodecError(stream.error);
            return Fail(About(Reason::write_failed));
        }
        outcome_.quality = work.output.quality;
        if (member.own_at_floor && work.output.quality == member.own_quality) {
            // Over its own target at the lowest quality: written so, without the Exif segment, so
            // its pixels are turned upright.
            if (!TurnUpright(stream.bytes, work.output.quality)) return;
            const Report report = Reached(Reason::at_floor, stream.bytes.size());
            Warn(report);
            if (!Write({}, stream.bytes)) return;
            outcome_.size = stream.bytes.size();
            return End(Status::WrittenOverTarget, report);
        }
        if (!Write(exif, stream.bytes)) return;
        outcome_.size = stream.bytes.size() + exif.size();
        return End(Status::Written, Reached(Reason::fits, outcome_.size));
    }

    member.taken = false;
    member.exif_bytes = exif.size();
    if (work.shrink.side == 0) {
        member.width = picture.Width();
        member.height = picture.Height();
    }
    // A whole measure: the set adds the sizes up, so none may stop at a limit.
    const auto measure = [&](int32_t quality, uint64_t limit) -> std::optional<engine::TrialResult> {
        engine::TrialAsk ask;
        ask.stop = context_.stop;
        ask.limit = limit;
        engine::TrialResult result = trial.Try(quality, ask);
        if (result.abandoned) {
            Stopped();
            return std::nullopt;
        }
        if (!result.ok) {
            if (!result.error.empty()) TellCodecError(result.error);
            Fail(About(Reason::write_failed));
            return std::nullopt;
        }
        if (!result.at_least) member.stream_bytes[quality] = result.size;
        return result;
    };
    if (work.find_own_quality) {
        const engine::SearchPlan plan = engine::SearchPlanFromSettings(context_.option, stream_target);
        uint64_t size = 0;
        bool ended = false;
        const engine::WalkEnd end = engine::WalkCountDown(
            plan, size,
            [&](int32_t quality, engine::TrialKind kind) {
                if (const auto known = member.stream_bytes.find(quality); known != member.stream_bytes.end()) {
                    size = known->second;
                    return true;
                }
                // 100 and 0 whole, as one picture's search measures them; the others stop at the target.
                const bool whole = kind == engine::TrialKind::FullQuality || kind == engine::TrialKind::Lowest;
                const std::optional<engine::TrialResult> result = measure(quality, whole ? engine::kUnlimitedTrial : stream_target);
                if (!result) {
                    ended = true;
                    return false;
                }
                size = result->size;
                return true;
            },
            [this] { return context_.stop.stop_requested(); });
        if (ended) return;
        switch (end.ending) {
            case engine::Ending::Halted:
            case engine::Ending::Stopped: return Stopped();
            case engine::Ending::Unreachable: {
                // Not even quality 0 brings it under its own target: it fails as it would alone.
                const Report report = Reached(Reason::unreachable, size + exif.size());
                Warn(report);
                outcome_.size = size + exif.size();
                return End(Status::Failed, report);
            }
            case engine::Ending::Finish: break;
        }
        member.own_quality = end.quality;
        member.own_at_floor = end.status == engine::SearchStatus::OverTargetAtFloor;
    }
    for (const int32_t common : work.qualities) {
        const int32_t quality = MemberQuality(member, common);
        if (member.stream_bytes.count(quality) != 0) continue;
        if (context_.stop.stop_requested()) return Stopped();
        if (!measure(quality, engine::kUnlimitedTrial)) return;
    }
    member.taken = true;
}

bool ImageTask::TellsLosses() const { return !context_.set || context_.set->step == SetWork::Step::Write; }

bool ImageTask::SetWantsWholePicture() const {
    const SetWork* work = context_.set;
    return work && (work->shrink.side != 0 || !work->sides_to_try.empty());
}

void ImageTask::ForSetWhole(engine::PreparedPicture whole, uint64_t stream_target, const std::vector<uint8_t>& exif) {
    SetWork& work = *context_.set;
    SetMember& member = *work.member;
    const auto shrunk = [&](const SetShrink& shrink) -> std::optional<engine::PreparedPicture> {
        const auto [width, height] = ShrunkSides(whole.width, whole.height, shrink);
        std::optional<engine::PreparedPicture> resized = engine::ResizePicture(whole, width, height);
        if (!resized) Fail(About(Reason::no_picture_memory));
        return resized;
    };
    if (!work.sides_to_try.empty()) {
        member.taken = false;
        member.exif_bytes = exif.size();
        for (const uint32_t side : work.sides_to_try) {
            if (member.shrunk_bytes.count(side) != 0) continue;
            if (context_.stop.stop_requested()) return Stopped();
            std::optional<engine::PreparedPicture> resized = shrunk(SetShrink{side, work.shrink.largest_side});
            if (!resized) return;
            const engine::SearchablePicture picture = engine::MakeSearchable(std::move(*resized), context_.encoder);
            const engine::PictureTrials trials(picture, context_.encoder);
            engine::TrialAsk ask;
            ask.stop = context_.stop;
            const engine::TrialResult result = trials.Trials().Try(work.shrink_quality, ask);
            if (result.abandoned) return Stopped();
            if (!result.ok) {
                if (!result.error.empty()) TellCodecError(result.error);
                return Fail(About(Reason::write_failed));
            }
            member.shrunk_bytes[side] = result.size;
        }
        member.taken = true;
        return;
    }
    std::optional<engine::PreparedPicture> resized = shrunk(work.shrink);
    if (!resized) return;
    if (work.step == SetWork::Step::Write) {
        outcome_.shrunk_from = PictureSize{whole.width, whole.height};
        outcome_.shrunk_to = PictureSize{resized->width, resized->height};
    }
    whole = engine::PreparedPicture{};  // let go before the smaller one is transformed
    ForSet(engine::MakeSearchable(std::move(*resized), context_.encoder), stream_target, exif);
}

// Without its Exif segment a picture that the segment's tag turned would show sideways or upside
// down: the stream becomes that of the upright picture at the same quality. False when the job
// has ended (the picture could not be made again, or libjpeg failed).
bool ImageTask::TurnUpright(std::vector<uint8_t>& stream, int32_t quality) {
    // A shrunk picture fits at its floor by construction, so only the whole one comes here.
    if (!upright_picture_ || !outcome_.shrunk_to.Empty()) return true;
    engine::Result<engine::SearchablePicture> upright = upright_picture_();
    if (!upright) {
        FailWith(upright.failure());
        return false;
    }
    const engine::PictureTrials trials(*upright, context_.encoder);
    engine::TrialStream turned = trials.Trials().Encode(quality);
    if (!turned.ok) {
        if (!turned.error.empty()) TellCodecError(turned.error);
        Fail(About(Reason::write_failed));
        return false;
    }
    stream = std::move(turned.bytes);
    return true;
}

// ---- Shrinking a picture that no quality brings under the target ----
// The largest size that fits at the shrink quality (or at the lowest quality allowed, when that is
// higher), then the count-down on it, never below that quality.

int32_t ImageTask::ShrinkQuality(const engine::SearchPlan& plan) const {
    return plan.floor_enabled ? std::max(context_.option.ShrinkQuality, plan.floor_quality)
                              : context_.option.ShrinkQuality;
}

// 0 when it cannot be measured.
uint64_t ImageTask::SizeAtShrinkQuality(const engine::SearchablePicture& picture,
                                        const engine::SearchPlan& plan) const {
    const engine::PictureTrials trials(picture, context_.encoder);
    engine::TrialAsk ask;
    ask.stop = context_.stop;
    const engine::TrialResult measured = trials.Trials().Try(ShrinkQuality(plan), ask);
    return measured.ok && !measured.at_least ? measured.size : 0;
}

// False when not even the smallest size fits: the search's own report then stands.
bool ImageTask::ShrinkAndWrite(const engine::SearchPlan& plan, const std::vector<uint8_t>& exif, uint64_t whole_size,
                               const WholePicture& whole_picture) {
    engine::Result<engine::PreparedPicture> whole = whole_picture();
    if (!whole) {
        FailWith(whole.failure());
        return true;
    }
    const int32_t quality = ShrinkQuality(plan);
    const PictureSize original{whole->width, whole->height};
    engine::Result<engine::ShrunkPicture> shrunk =
        engine::ShrinkToFit(*whole, context_.encoder, quality, plan.target_bytes, whole_size, context_.stop,
                            context_.pool);
    whole = engine::Report{};  // the whole picture is let go before the search on the shrunk one
    if (!shrunk) {
        const Report& failure = shrunk.failure();
        switch (failure.reason) {
            case Reason::unreachable: return false;
            case Reason::stopped: Stopped(); return true;
            case Reason::codec_error:
                if (!failure.detail.empty()) TellCodecError(failure.detail);
                Fail(About(Reason::write_failed));
                return true;
            default: Fail(About(failure.reason)); return true;
        }
    }
    outcome_.shrunk_from = original;
    outcome_.shrunk_to = PictureSize{shrunk->size.width, shrunk->size.height};
    context_.progress.Update([&](RunProgress& progress) {
        progress.shrunk_from = outcome_.shrunk_from;
        progress.shrunk_to = outcome_.shrunk_to;
    });
    engine::SearchPlan shrunk_plan = plan;
    shrunk_plan.floor_enabled = true;
    shrunk_plan.floor_quality = quality;
    WriteResult(Search(shrunk->picture, shrunk_plan), exif);
    return true;
}

// ---- Writing under the output rule's terms ----

bool ImageTask::Write(std::span<const uint8_t> exif, std::span<const uint8_t> stream) {
    if (!InputIntact()) return false;
    if (context_.output_bytes) {
        *context_.output_bytes = JpegOutputBytes(exif, stream);
        return true;
    }
    return Told(WriteJpegOutput(job_.destination, exif, stream, Terms()));
}

bool ImageTask::WriteCopy(std::span<const uint8_t> bytes) {
    if (!InputIntact()) return false;
    if (context_.output_bytes) {
        context_.output_bytes->assign(bytes.begin(), bytes.end());
        return true;
    }
    return Told(WriteCopyOutput(job_.destination, bytes, Terms()));
}

// The input a write replaces must still be the file that was read, and a place that held nothing
// when the run was planned must still hold nothing.
OutputTerms ImageTask::Terms() const {
    OutputTerms terms;
    terms.times = source_times_;
    if (mapped_ && job_.in_place && context_.output_place == OutputPlace::Replaces) terms.replacing = mapped_->Version();
    terms.new_file_only = context_.output_place == OutputPlace::New;
    return terms;
}

// A picture made from a file that changed under it (cut short while mapped) is not that file's.
bool ImageTask::InputIntact() {
    if (!mapped_ || mapped_->Intact()) return true;
    Skip(About(Reason::input_changed));
    return false;
}

bool ImageTask::Told(const OutputResult& result) {
    using Refusal = OutputRefusal;
    switch (result.refusal) {
        case Refusal::None: return true;
        case Refusal::ReadOnlyDestination: Fail(About(Reason::read_only)); break;
        case Refusal::NotRegularFile: Fail(About(Reason::not_a_file)); break;
        // The user put another file in the input's place while it was worked on: it stays.
        case Refusal::DestinationChanged: Skip(About(Reason::input_changed)); break;
        case Refusal::DestinationExists: Skip(About(Reason::output_appeared)); break;
        case Refusal::CannotCreate:
        case Refusal::WriteFailed: {
            Report report = About(Reason::write_failed);
            report.error = result.error;
            Fail(report);
            break;
        }
    }
    return false;
}

}  // namespace pipeline
