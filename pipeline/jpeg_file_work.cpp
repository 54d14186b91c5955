// A JPEG file's job: refused from its first bytes when it is no JPEG, copied as it is (without its
// private metadata unless Exif is kept) when it is already small enough, otherwise decoded with its
// Exif segment set aside, searched and written.

#include <cerrno>
#include <new>

#include "engine/jpeg_picture.h"
#include "engine/orientation.h"
#include "pipeline/exif_segment.h"
#include "pipeline/image_task.h"
#include "pipeline/metadata_strip.h"

namespace pipeline {
namespace {

using engine::Reason;
using engine::Report;
using Status = ImageOutcome::Status;

int SourceOrientation(std::span<const uint8_t> bytes, const ExifLocation& exif) {
    if (exif.offset == 0) return 1;
    return ExifOrientation(CopyExifSegment(bytes, exif.offset, ExifSegmentSize(bytes, exif.offset)));
}

// What a decoding says the picture lost (a colour profile that makes no whole), said as the
// job's warnings.
class LossWarnings : public engine::Reports {
public:
    explicit LossWarnings(ImageTask& task) : task_(task) {}
    void Tell(const Report& report) override { task_.Warn(report); }

private:
    ImageTask& task_;
};

// Why the file could not be read: missing, no JPEG file, or unread for the system's reason.
void ReadFailed(ImageTask& task, const platform::MappedFileOpening& opened) {
    using Refusal = platform::MappedFile::Refusal;
    if (opened.refusal == Refusal::NotAccepted) return task.Fail(task.About(Reason::unsupported));
    if (opened.refusal == Refusal::CannotOpen && (opened.error == ENOENT || opened.error == ENOTDIR)) {
        return task.Fail(task.About(Reason::missing));
    }
    Report report = task.About(Reason::unreadable);
    report.error = opened.error;
    task.Fail(report);
}

// Kept or copied as it is: a copy leaves out where and when the photo was taken unless Exif is kept.
void KeepAsItIs(ImageTask& task, std::span<const uint8_t> bytes, const ExifLocation& exif) {
    const ImageWorkContext& context = task.Context();
    ImageOutcome& outcome = task.Outcome();
    outcome.size = bytes.size();
    if (task.Job().destination != task.Job().source) {
        std::optional<std::vector<uint8_t>> copy;
        if (!context.option.SaveExif) {
            copy = WithoutExifAndXmp(bytes, SourceOrientation(bytes, exif));
            if (!copy) return task.Fail(task.About(Reason::damaged));
            outcome.size = copy->size();
        }
        if (!task.WriteCopy(copy ? std::span<const uint8_t>(*copy) : bytes)) return;
    }
    task.End(Status::Unchanged, task.Reached(Reason::already_small, outcome.size));
}

// The size of the file as KeepAsItIs would leave it; none when it cannot be copied.
std::optional<uint64_t> KeptSize(const ImageTask& task, std::span<const uint8_t> bytes, const ExifLocation& exif) {
    if (task.Job().destination == task.Job().source || task.Context().option.SaveExif) return bytes.size();
    const std::optional<std::vector<uint8_t>> copy = WithoutExifAndXmp(bytes, SourceOrientation(bytes, exif));
    if (!copy) return std::nullopt;
    return copy->size();
}

}  // namespace

void ProcessJpegFile(ImageTask& task) {
    const ImageJob& job = task.Job();
    // Whatever its name says, a file is refused from its first bytes alone.
    platform::MappedFileOpening opened = platform::MapFileForReading(job.source, 3, StartsLikeJpeg);
    task.RememberSourceTimes();
    if (!opened.file) return ReadFailed(task, opened);
    const std::span<const uint8_t> bytes = opened.file->Bytes();
    task.HoldMapped(std::move(*opened.file));
    ProcessJpegBytes(task, bytes);
}

bool StartsLikeJpeg(std::span<const uint8_t> head) { return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8; }

void ProcessJpegBytes(ImageTask& task, std::span<const uint8_t> bytes) {
    const ImageWorkContext& context = task.Context();
    if (!StartsLikeJpeg(bytes)) return task.Fail(task.About(Reason::unsupported));
    const ExifLocation exif = FindExifSegment(bytes);

    const uint64_t target = context.target_bytes;
    if (SetWork* set = context.set) {
        // In a set the set decides: a file stays as it is when its output would be no smaller.
        if (set->step == SetWork::Step::Write && set->output.copy) return KeepAsItIs(task, bytes, exif);
        if (set->step == SetWork::Step::Measure && !set->member->copy_bytes) {
            set->member->copy_bytes = KeptSize(task, bytes, exif);
        }
    } else if (bytes.size() <= target) {
        // A file no larger than the limit (equal counts as within) needs no work.
        if (!context.keep_already_small) return task.Skip(task.Reached(Reason::already_small, bytes.size()));
        return KeepAsItIs(task, bytes, exif);
    }

    uint64_t exif_size = 0;
    if (context.option.SaveExif && exif.offset != 0) {
        exif_size = ExifSegmentSize(bytes, exif.offset);
        task.NoteExifBytes(exif_size);
        if (target < exif_size) return task.Skip(task.Reached(Reason::exif_too_large, exif_size));
    }
    // The picture gets what the segment leaves of the target.
    const uint64_t stream_target = target - exif_size;
    task.ResetProgress(stream_target, exif_size);
    std::vector<uint8_t> segment;
    try {
        if (exif_size != 0) segment = CopyExifSegment(bytes, exif.offset, exif_size);
    } catch (const std::bad_alloc&) {
        return task.Fail(task.About(Reason::no_exif_memory));
    }
    // Without its Exif segment nothing would say how the picture is to be turned, so its pixels
    // are turned upright; with it, pixels and tag stay as they are.
    const int source_orientation = SourceOrientation(bytes, exif);
    const int orientation = segment.empty() ? source_orientation : 1;
    const auto request = [&task, &context, bytes](int turn) {
        return engine::JpegPictureRequest{bytes,           task.Job().source, turn, context.encoder,
                                          context.option.GrayScale, task.PixelLimit(), context.stop};
    };
    // What the picture loses on the way is said once: with the first decoding, and in a set only
    // when it is written (its measures decode it before).
    LossWarnings warnings(task);
    const auto told_request = [&](int turn) {
        engine::JpegPictureRequest asked = request(turn);
        if (task.TellsLosses()) asked.reports = &warnings;
        return asked;
    };
    if (task.SetWantsWholePicture()) {
        // A shrunk set's pictures are made smaller from the whole picture.
        engine::Result<engine::PreparedPicture> whole = engine::DecodeWholePicture(told_request(orientation));
        if (!whole) return task.FailWith(whole.failure());
        return task.ForSetWhole(std::move(*whole), stream_target, segment);
    }
    engine::Result<engine::SearchablePicture> picture = engine::DecodeForSearch(told_request(orientation));
    if (!picture) return task.FailWith(picture.failure());
    // Written without the segment after all (at the lowest quality, over the target), the picture
    // is decoded once more and turned upright.
    ImageTask::UprightPicture upright;
    if (orientation != source_orientation && engine::ChangesPicture(source_orientation)) {
        upright = [request, source_orientation] { return engine::DecodeForSearch(request(source_orientation)); };
    }
    // Should the picture have to be shrunk, it is decoded whole once more from the bytes.
    task.SearchAndWrite(std::move(*picture), stream_target, segment,
                        [request, orientation] { return engine::DecodeWholePicture(request(orientation)); },
                        std::move(upright));
}

}  // namespace pipeline
