#include "pipeline/image_work.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/jpeg_trials.h"
#include "engine/prepared_picture.h"
#include "engine/quality_search.h"
#include "inputs/image_loader.h"
#include "pipeline/exif_segment.h"
#include "pipeline/jpeg_picture.h"
#include "pipeline/metadata_strip.h"
#include "pipeline/output_file.h"
#include "pipeline/planning.h"
#include "pipeline/searchable_picture.h"
#include "pipeline/shrink_to_fit.h"
#include "platform/directory.h"
#include "platform/file_stream.h"
#include "platform/mapped_file.h"
#include "platform/memory.h"

namespace pipeline {
namespace {

using Status = ImageOutcome::Status;

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

using engine::Reason;
using engine::Report;

// The run's image loader tells through the run, without an owner window.
class LoaderReports : public engine::Reports {
public:
    explicit LoaderReports(RunObserver& observer) : observer_(observer) {}
    void Tell(const Report& report) override { observer_.Notice(RunNotice{report, false}); }

private:
    RunObserver& observer_;
};

class ImageWork {
public:
    ImageWork(const ImageJob& job, size_t index, ImageWorkContext& context)
        : job_(job), index_(index), context_(context) {
        outcome_.source = job.source;
        outcome_.destination = job.destination;
    }

    ImageOutcome Run() {
        if (job_.kind == ImageJob::Kind::UnreadableFolder) {
            Report report = About(Reason::unreadable_folder);
            report.error = job_.error;
            Fail(report);
            return outcome_;
        }
        if (context_.output_place == OutputPlace::ExistingKept) {
            // Said by the front end, which knows how its user asks for a replacement.
            End(Status::Skipped, About(Reason::existing_output));
            return outcome_;
        }
        if (context_.output_place == OutputPlace::NotAFile) {
            Fail(About(Reason::not_a_file));
            return outcome_;
        }
        if (SameNameTaken()) {
            Report report = About(Reason::same_name);
            // Whose output is there, when it is this run's.
            report.other_path = context_.output_place_taken_by.value_or("");
            Skip(report);
            return outcome_;
        }
        switch (job_.kind) {
            case ImageJob::Kind::Jpeg: ProcessJpeg(); break;
            case ImageJob::Kind::PluginFile: ProcessLoaded(); break;
            case ImageJob::Kind::Clipboard: ProcessLoaded(); break;
            case ImageJob::Kind::UnreadableFolder: break;  // told above
        }
        return outcome_;
    }

private:
    // ---- Notices and endings ----
    // A report about this job's input and output.
    Report About(Reason reason) const {
        Report report;
        report.reason = reason;
        report.path = job_.source;
        report.destination = job_.destination;
        report.limit_bytes = context_.target_bytes;
        report.unit = context_.option.MaxSizeUnit;
        return report;
    }
    void Tell(const Report& report) { context_.observer.Notice(RunNotice{report, report.reason != Reason::codec_error}); }
    // Inputs that are skipped or cannot reach the target are said unless NoErrorMessage silences them.
    void Warn(const Report& report) {
        if (!context_.adv.NoErrorMessage) Tell(report);
    }
    void End(Status status, const Report& report) {
        outcome_.status = status;
        outcome_.report = report;
    }
    void Fail(const Report& report) {
        Tell(report);
        End(Status::Failed, report);
    }
    void Skip(const Report& report) {
        Warn(report);
        End(Status::Skipped, report);
    }
    void Stopped() { End(Status::Stopped, About(Reason::stopped)); }
    // Told as it happened (a decode's failure), it is the job's ending too.
    void FailAsTold() {
        if (context_.stop.stop_requested()) return Stopped();
        End(Status::Failed, told_ ? *told_ : About(Reason::write_failed));
    }
    void TellCodecError(const std::string& message) {
        Report report = About(Reason::codec_error);
        report.detail = message;
        Tell(report);
    }

    // Writes the output; false (after its message) when it could not be written.
    bool Write(std::span<const uint8_t> exif, std::span<const uint8_t> stream) {
        if (!InputIntact()) return false;
        return Told(WriteJpegOutput(job_.destination, exif, stream, Terms()));
    }
    bool WriteCopy(std::span<const uint8_t> bytes) {
        if (!InputIntact()) return false;
        return Told(WriteCopyOutput(job_.destination, bytes, Terms()));
    }
    // What the write must respect: the input it replaces must still be the file that was read,
    // and a place that held nothing when the run was planned must still hold nothing.
    OutputTerms Terms() const {
        OutputTerms terms;
        terms.times = source_times_;
        if (mapped_ && job_.in_place && context_.output_place == OutputPlace::Replaces) terms.replacing = mapped_->Version();
        terms.new_file_only = context_.output_place == OutputPlace::New;
        return terms;
    }
    // A picture made from a file that changed under it (cut short while mapped) is not that file's.
    bool InputIntact() {
        if (!mapped_ || mapped_->Intact()) return true;
        Skip(About(Reason::input_changed));
        return false;
    }
    bool Told(const OutputResult& result) {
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

    // ---- Progress ----
    void ResetProgress(uint64_t stream_target, uint64_t exif_bytes) {
        exif_bytes_ = exif_bytes;
        context_.progress.Update([&](RunProgress& progress) {
            progress.quality = 100;
            progress.current_bytes = 0;
            progress.exif_bytes = exif_bytes;
            progress.target_bytes = stream_target + exif_bytes;
            progress.shrunk_from = {};
            progress.shrunk_to = {};
        });
    }
    void OnTrial(const engine::TrialReport& trial) {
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
    // How close the search came: the size the file would have had, beside the limit.
    Report Reached(Reason reason, uint64_t bytes) const {
        Report report = About(reason);
        report.bytes = bytes;
        return report;
    }

    void SearchAndWrite(SearchablePicture picture, uint64_t stream_target, const std::vector<uint8_t>& exif) {
        const engine::SearchPlan plan = engine::SearchPlanFromSettings(context_.option, stream_target);
        engine::SearchResult result = Search(picture, plan);
        if ((result.status == engine::SearchStatus::Unreachable ||
             result.status == engine::SearchStatus::OverTargetAtFloor) &&
            context_.option.ShrinkToFit && whole_picture_) {
            // The picture's own size at the shrink quality tells the search where to start; then
            // nothing of it is needed any more: the smaller ones are made from the whole.
            const uint64_t whole_size = SizeAtShrinkQuality(picture, plan);
            picture = SearchablePicture{};
            if (ShrinkAndWrite(plan, exif, whole_size)) return;
        }
        WriteResult(std::move(result), exif);
    }

    engine::SearchResult Search(const SearchablePicture& picture, engine::SearchPlan plan) {
        const PictureTrials trials(picture, context_.encoder);
        plan.parallel_trials = trials.TrialsAtOnce(std::max<int32_t>(context_.trials_at_once, 1));
        return engine::SearchQuality(
            trials.Trials(), plan, [this](const engine::TrialReport& trial) { OnTrial(trial); }, context_.stop);
    }

    void WriteResult(engine::SearchResult result, const std::vector<uint8_t>& exif) {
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
                const Report report = Reached(Reason::at_floor, result.stream.size());
                Warn(report);
                // Written at the lowest quality although it is too large, and without the Exif
                // segment, which would only make it larger.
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

    // ---- Shrinking a picture that no quality brings under the target ----
    // The largest size that fits at the shrink quality (or at the lowest quality allowed, when
    // that is higher), then the count-down on it, never below that quality. False when not even
    // the smallest size fits: the search's own report then stands.
    int32_t ShrinkQuality(const engine::SearchPlan& plan) const {
        return plan.floor_enabled ? std::max(context_.option.ShrinkQuality, plan.floor_quality)
                                  : context_.option.ShrinkQuality;
    }

    // 0 when it cannot be measured.
    uint64_t SizeAtShrinkQuality(const SearchablePicture& picture, const engine::SearchPlan& plan) const {
        const PictureTrials trials(picture, context_.encoder);
        engine::TrialAsk ask;
        ask.stop = context_.stop;
        const engine::TrialResult measured = trials.Trials().Try(ShrinkQuality(plan), ask);
        return measured.ok && !measured.at_least ? measured.size : 0;
    }

    bool ShrinkAndWrite(const engine::SearchPlan& plan, const std::vector<uint8_t>& exif, uint64_t whole_size) {
        std::optional<engine::PreparedPicture> whole = whole_picture_();
        whole_picture_ = nullptr;
        if (!whole) {
            FailAsTold();
            return true;
        }
        const int32_t quality = ShrinkQuality(plan);
        const PictureSize original{whole->width, whole->height};
        ShrinkAttempt attempt =
            ShrinkToFit(*whole, context_.encoder, quality, plan.target_bytes, whole_size, context_.stop);
        whole.reset();
        switch (attempt.status) {
            case ShrinkAttempt::Status::Shrunk: break;
            case ShrinkAttempt::Status::NothingFits: return false;
            case ShrinkAttempt::Status::NoMemory:
                Fail(About(Reason::no_picture_memory));
                return true;
            case ShrinkAttempt::Status::TrialFailed:
                if (!attempt.error.empty()) TellCodecError(attempt.error);
                Fail(About(Reason::write_failed));
                return true;
            case ShrinkAttempt::Status::Stopped: Stopped(); return true;
        }
        outcome_.shrunk_from = original;
        outcome_.shrunk_to = PictureSize{attempt.size.width, attempt.size.height};
        context_.progress.Update([&](RunProgress& progress) {
            progress.shrunk_from = outcome_.shrunk_from;
            progress.shrunk_to = outcome_.shrunk_to;
        });
        engine::SearchPlan shrunk_plan = plan;
        shrunk_plan.floor_enabled = true;
        shrunk_plan.floor_quality = quality;
        WriteResult(Search(*attempt.picture, shrunk_plan), exif);
        return true;
    }

    // ---- A JPEG file ----
    void ProcessJpeg() {
        // Every JPEG stream starts with its start-of-image marker; anything else is no JPEG file,
        // whatever its name says, and is refused from its first bytes alone.
        platform::MappedFileOpening opened = platform::MapFileForReading(
            job_.source, 3, [](std::span<const uint8_t> head) { return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8; });
        RememberSourceTimes();
        if (!opened.file) return ReadFailed(opened);
        mapped_ = std::move(opened.file);
        const std::span<const uint8_t> bytes = mapped_->Bytes();
        const ExifLocation exif = FindExifSegment(bytes);

        const uint64_t target = context_.target_bytes;
        // A file no larger than the limit (equal counts as within) needs no work.
        if (bytes.size() <= target) {
            const Report small_enough = Reached(Reason::already_small, bytes.size());
            if (!context_.keep_already_small) return Skip(small_enough);
            outcome_.size = bytes.size();
            if (job_.destination != job_.source) {
                // Copied as it is, but without where and when it was taken unless Exif is kept.
                std::optional<std::vector<uint8_t>> copy;
                if (!context_.option.SaveExif) {
                    copy = WithoutExifAndXmp(bytes, SourceOrientation(bytes, exif));
                    if (!copy) return Fail(About(Reason::damaged));
                    outcome_.size = copy->size();
                }
                if (!WriteCopy(copy ? std::span<const uint8_t>(*copy) : bytes)) return;
            }
            return End(Status::Unchanged, Reached(Reason::already_small, outcome_.size));
        }

        uint64_t exif_size = 0;
        if (context_.option.SaveExif && exif.offset != 0) {
            exif_size = ExifSegmentSize(bytes, exif.offset);
            context_.progress.Update([&](RunProgress& progress) { progress.exif_bytes = exif_size; });
            if (target < exif_size) return Skip(Reached(Reason::exif_too_large, exif_size));
        }
        // The picture gets what the segment leaves of the target.
        const uint64_t stream_target = target - exif_size;
        ResetProgress(stream_target, exif_size);
        std::vector<uint8_t> segment;
        try {
            if (exif_size != 0) segment = CopyExifSegment(bytes, exif.offset, exif_size);
        } catch (const std::bad_alloc&) {
            return Fail(About(Reason::no_exif_memory));
        }
        // Without its Exif segment nothing would say how the picture is to be turned, so its pixels
        // are turned upright; with it, pixels and tag stay as they are.
        const int orientation = segment.empty() ? SourceOrientation(bytes, exif) : 1;

        std::optional<SearchablePicture> picture = DecodeForSearch(PictureRequest(bytes, orientation), Teller());
        if (!picture) return FailAsTold();
        // Should the picture have to be shrunk, it is decoded whole once more from the bytes.
        whole_picture_ = [this, bytes, orientation] {
            return DecodeWholePicture(PictureRequest(bytes, orientation), Teller());
        };
        SearchAndWrite(std::move(*picture), stream_target, segment);
    }

    static int SourceOrientation(std::span<const uint8_t> bytes, const ExifLocation& exif) {
        if (exif.offset == 0) return 1;
        return ExifOrientation(CopyExifSegment(bytes, exif.offset, ExifSegmentSize(bytes, exif.offset)));
    }

    // Why the file could not be read, as the person is told it: missing, no JPEG file, or unread
    // for the system's reason.
    void ReadFailed(const platform::MappedFileOpening& opened) {
        using Refusal = platform::MappedFile::Refusal;
        if (opened.refusal == Refusal::NotAccepted) return Fail(About(Reason::unsupported));
        if (opened.refusal == Refusal::CannotOpen && (opened.error == ENOENT || opened.error == ENOTDIR)) {
            return Fail(About(Reason::missing));
        }
        Report report = About(Reason::unreadable);
        report.error = opened.error;
        Fail(report);
    }

    JpegPictureRequest PictureRequest(std::span<const uint8_t> bytes, int orientation) const {
        return {bytes, job_.source, orientation, context_.encoder, context_.option.GrayScale, PixelLimit(),
                context_.stop};
    }

    // Told at once, and remembered as the job's ending when it is no codec message.
    PictureReports Teller() {
        return [this](const Report& told) {
            Report report = told;
            if (report.path.empty()) report.path = job_.source;
            Tell(report);
            if (report.reason != Reason::codec_error || !told_) told_ = report;
        };
    }

    uint64_t PixelLimit() const {
        return context_.option.PixelLimit > 0 ? static_cast<uint64_t>(context_.option.PixelLimit)
                                              : engine::kDefaultPixelLimit;
    }

    // Grey when asked for; none after its message.
    std::optional<engine::PreparedPicture> PrepareWhole(platform::ByteBuffer samples, uint32_t width, uint32_t height,
                                                        int components) {
        return PrepareForSearch(std::move(samples), width, height, components, context_.option.GrayScale, {},
                                Teller());
    }

    // ---- A picture through the image loader: a plug-in file or the clipboard ----
    bool SameNameTaken() const {
        // Two inputs of one run with one output name (photo.png and photo.jpg): the first output stays.
        if (context_.output_place_taken_by) return true;
        // In place, a.bmp would become a.jpg over the user's own a.jpg beside it.
        if (job_.kind != ImageJob::Kind::PluginFile || !job_.in_folder || !job_.in_place) return false;
        if (!IsFile(job_.destination)) return false;
        const std::string name = job_.destination.substr(job_.destination.find_last_of('/') + 1);
        return platform::PathMatchSpec(name, kJpegPattern) || platform::PathMatchSpec(name, context_.plugin_patterns);
    }

    void ProcessLoaded() {
        LoaderReports reports(context_.observer);
        inputs::ImageLoader loader(
            {&reports, context_.services.plugins, context_.services.clipboard, nullptr, PixelLimit()});
        if (job_.kind != ImageJob::Kind::Clipboard) RememberSourceTimes();
        const bool loaded = job_.kind == ImageJob::Kind::Clipboard ? loader.ImportClipboard()
                                                                   : loader.LoadThroughPlugins(job_.source, {}, context_.stop);
        if (!loaded) return context_.stop.stop_requested() ? Stopped() : Unavailable(loader.LastReport());

        const uint32_t width = loader.Width();
        const uint32_t height = loader.Height();
        platform::ByteBuffer pixels = loader.TakeRgb(context_.option.BitFillMethod);
        if (!pixels) return Unavailable(loader.LastReport());

        const uint64_t stream_target = context_.target_bytes;
        ResetProgress(stream_target, 0);
        if (context_.option.ShrinkToFit) {
            // Kept for a picture that has to be shrunk: the search's own copy may be transformed
            // and its pixels let go.
            auto kept = std::make_shared<platform::ByteBuffer>(platform::TryAllocate(uint64_t{width} * height * 3));
            if (*kept) {
                std::memcpy(kept->get(), pixels.get(), static_cast<size_t>(uint64_t{width} * height * 3));
                whole_picture_ = [this, kept, width, height] { return PrepareWhole(std::move(*kept), width, height, 3); };
            }
        }
        std::optional<engine::PreparedPicture> whole = PrepareWhole(std::move(pixels), width, height, 3);
        if (!whole) return FailAsTold();
        SearchAndWrite(MakeSearchable(std::move(*whole), context_.encoder), stream_target, {});
    }

    // Read before anything is written: with --overwrite the output replaces the source.
    void RememberSourceTimes() {
        if (context_.keep_file_times) source_times_ = platform::ReadFileTimes(job_.source);
    }

    // The picture could not be had; the loader said why.
    void Unavailable(const Report& why) {
        outcome_.picture_unavailable = true;
        Report report = why;
        if (report.path.empty()) report.path = job_.source;
        End(Status::Failed, report);
    }

    const ImageJob& job_;
    size_t index_;
    ImageWorkContext& context_;
    ImageOutcome outcome_;
    uint64_t exif_bytes_ = 0;
    std::optional<platform::FileTimes> source_times_;
    // A JPEG file's bytes, mapped for the whole of its work.
    std::optional<platform::MappedFile> mapped_;
    // What was told of a failure as it happened, the job's ending when it ends on it.
    std::optional<Report> told_;
    // The whole picture again, for shrinking it; set once its search is about to begin.
    std::function<std::optional<engine::PreparedPicture>()> whole_picture_;
};

}  // namespace

ImageOutcome ProcessImage(const ImageJob& job, size_t index, ImageWorkContext& context) {
    return ImageWork(job, index, context).Run();
}

}  // namespace pipeline
