#pragma once
// One image job under way, and what its two ways (a JPEG file, a picture from the image loader)
// share: the reports it tells and the outcome it ends with, its progress, the search with shrinking
// to fit when no quality is enough, and the write under the output rule's terms.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/prepared_picture.h"
#include "engine/quality_search.h"
#include "engine/report.h"
#include "engine/result.h"
#include "engine/searchable_picture.h"
#include "pipeline/image_work.h"
#include "pipeline/output_file.h"
#include "platform/mapped_file.h"
#include "platform/replacement_file.h"

namespace pipeline {

class ImageTask {
public:
    ImageTask(const ImageJob& job, size_t index, ImageWorkContext& context);

    const ImageJob& Job() const { return job_; }
    ImageWorkContext& Context() const { return context_; }
    ImageOutcome& Outcome() { return outcome_; }

    // ---- Reports and endings ----
    // A report about this job's input and output, with its target.
    engine::Report About(engine::Reason reason) const;
    engine::Report Reached(engine::Reason reason, uint64_t bytes) const;
    void Tell(const engine::Report& report);
    // Inputs that are skipped or cannot reach the target are said unless NoErrorMessage silences them.
    void Warn(const engine::Report& report);
    void End(ImageOutcome::Status status, const engine::Report& report);
    void Fail(const engine::Report& report);
    void Skip(const engine::Report& report);
    void Stopped();
    // Why the engine gave no picture, told and made the job's ending; a stop ends it as stopped.
    void FailWith(engine::Report report);
    void TellCodecError(const std::string& message);

    // ---- The input ----
    // Read before anything is written: with --overwrite the output replaces the source.
    void RememberSourceTimes();
    // The JPEG file's bytes, held mapped for the whole job; its version guards the replacement.
    void HoldMapped(platform::MappedFile mapped) { mapped_ = std::move(mapped); }
    uint64_t PixelLimit() const;

    // ---- Progress ----
    void ResetProgress(uint64_t stream_target, uint64_t exif_bytes);
    void NoteExifBytes(uint64_t exif_bytes);

    // ---- The search and the write ----
    // The count-down on the picture, shrinking it when asked and no quality is enough, then the
    // output written. `whole_picture` makes the whole picture again for shrinking (may be empty).
    using WholePicture = std::function<engine::Result<engine::PreparedPicture>()>;
    // The picture made again and turned upright as its Exif segment says, for a stream written
    // without that segment (at the lowest quality, over the target): no tag would then say how
    // to turn it. Empty when the stored picture is upright or no segment is carried.
    using UprightPicture = std::function<engine::Result<engine::SearchablePicture>()>;
    void SearchAndWrite(engine::SearchablePicture picture, uint64_t stream_target, const std::vector<uint8_t>& exif,
                        const WholePicture& whole_picture, UprightPicture upright_picture = {});
    // A picture of a set: measured for the set's search, or written at the quality it decided.
    void ForSet(const engine::SearchablePicture& picture, uint64_t stream_target, const std::vector<uint8_t>& exif);
    // Whether the set's work on this picture starts from the whole picture (the set is shrunk).
    bool SetWantsWholePicture() const;
    // Whether what the picture loses on the way (a profile left out) is said now: once a picture,
    // so a set's measures keep quiet and its write says it.
    bool TellsLosses() const;
    // A picture of a shrunk set, from its whole picture: measured at the sides tried, or made
    // smaller by the set's factor and then measured or written as ForSet does.
    void ForSetWhole(engine::PreparedPicture whole, uint64_t stream_target, const std::vector<uint8_t>& exif);
    // Writes a file's bytes as they are (a copy of a file already small enough).
    bool WriteCopy(std::span<const uint8_t> bytes);

private:
    void OnTrial(const engine::TrialReport& trial);
    engine::SearchResult Search(const engine::SearchablePicture& picture, engine::SearchPlan plan);
    void WriteResult(engine::SearchResult result, const std::vector<uint8_t>& exif);
    bool TurnUpright(std::vector<uint8_t>& stream, int32_t quality);
    int32_t ShrinkQuality(const engine::SearchPlan& plan) const;
    uint64_t SizeAtShrinkQuality(const engine::SearchablePicture& picture, const engine::SearchPlan& plan) const;
    bool ShrinkAndWrite(const engine::SearchPlan& plan, const std::vector<uint8_t>& exif, uint64_t whole_size,
                        const WholePicture& whole_picture);
    bool Write(std::span<const uint8_t> exif, std::span<const uint8_t> stream);
    OutputTerms Terms() const;
    bool InputIntact();
    bool Told(const OutputResult& result);

    const ImageJob& job_;
    size_t index_;
    ImageWorkContext& context_;
    ImageOutcome outcome_;
    uint64_t exif_bytes_ = 0;
    UprightPicture upright_picture_;
    std::optional<platform::FileTimes> source_times_;
    std::optional<platform::MappedFile> mapped_;
};

// The two ways of a job.
void ProcessJpegFile(ImageTask& task);
void ProcessLoadedPicture(ImageTask& task);
// Their second halves, for pictures already in memory (the library's): a JPEG file's bytes, and
// pixels (R, G, B or grey rows, top to bottom, no padding) taken over.
void ProcessJpegBytes(ImageTask& task, std::span<const uint8_t> bytes);
// `markers`: the density the picture's source gave.
void ProcessPixels(ImageTask& task, platform::ByteBuffer pixels, uint32_t width, uint32_t height, int components,
                   engine::PictureMarkers markers = {});
// Every JPEG stream starts with its start-of-image marker; anything else is no JPEG file.
bool StartsLikeJpeg(std::span<const uint8_t> head);

}  // namespace pipeline
