/*
 * Finds the largest size, measured by the longer side, at which a resampled copy of the picture
 * encodes under the byte target at the shrink quality. ShrinkToFit first measures the fixed bytes
 * of a tiny stream that carries the picture's markers. It then hands the engine's search a
 * callback that passes each group of requested sides to SizeTries. SizeTries resamples, measures
 * and caches every side once, keyed by side, running the sides of one group in parallel. When the
 * search ends, the found side's picture is taken out of that cache, or the first failure's status
 * and message are copied into the attempt.
 */
#include "pipeline/shrink_to_fit.h"

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "engine/shrink_search.h"

namespace pipeline {
namespace {

// One size tried: whether it fits, its stream's bytes, and the picture when it fits.
struct Tried {
    // Only Run sets another status here. Try stops at the first entry whose failure is not Shrunk.
    ShrinkAttempt::Status failure = ShrinkAttempt::Status::Shrunk;  // Shrunk: no failure
    std::string error;
    bool fits = false;
    uint64_t size = 0;
    // Kept only for a size that fits, so sizes that are too large hold no picture in memory.
    std::optional<SearchablePicture> picture;
};

// The stream of `picture` measured whole at `quality`.
engine::TrialResult Measure(const SearchablePicture& picture, const engine::EncoderOptions& options, int32_t quality,
                            const std::stop_token& stop) {
    const PictureTrials trials(picture, options);
    engine::TrialAsk ask;
    ask.stop = stop;
    // The stop token travels with the ask, so a stop can abandon a trial that is under way.
    return trials.Trials().Try(quality, ask);
}

// The bytes every stream of the picture has whatever its size (headers, tables, markers): those
// of a stream of one flat block with the picture's markers.
uint64_t FixedBytes(const engine::PreparedPicture& whole, const engine::EncoderOptions& options, int32_t quality,
                    const std::stop_token& stop) {
    engine::PreparedPicture block;
    // An 8×8 picture has the same component count and markers as the whole one, so the difference
    // in size comes from the pixel data alone.
    block.width = block.height = 8;
    block.components = whole.components;
    block.markers = whole.markers;
    block.samples = platform::TryAllocate(block.RowBytes() * block.height);
    // Returns 0 when the allocation or the measurement fails, so the search is then given no fixed
    // bytes.
    if (!block.samples) return 0;
    std::fill(block.samples.get(), block.samples.get() + block.RowBytes() * block.height, uint8_t{128});
    const engine::TrialResult measured = Measure(MakeSearchable(std::move(block), options), options, quality, stop);
    return measured.ok ? measured.size : 0;
}

// The sizes tried, each once: resampled from the whole picture, transformed and measured whole at
// the shrink quality; two asked for together are tried side by side.
class SizeTries {
public:
    SizeTries(const engine::PreparedPicture& whole, const engine::EncoderOptions& options, int32_t quality,
              uint64_t target, std::stop_token stop)
        : whole_(whole), options_(options), quality_(quality), target_(target), stop_(std::move(stop)) {}

    // Tries the sides not tried yet, the second on a thread of its own; false at a failure.
    bool Try(std::vector<uint32_t> sides) {
        // Removes only the sides already in tried_. The same side given twice in one call is run
        // twice, and the emplace below keeps the first result.
        sides.erase(std::remove_if(sides.begin(), sides.end(), [&](uint32_t side) { return tried_.count(side) != 0; }),
                    sides.end());
        std::vector<Tried> results(sides.size());
        {
            // The jthreads join when this block ends, so every entry of results is written before
            // the loop below reads it. Each thread writes only its own index, and Run reads
            // members without changing them.
            std::vector<std::jthread> beside;
            for (size_t i = 1; i < sides.size(); ++i) beside.emplace_back([&, i] { results[i] = Run(sides[i]); });
            // The first side runs on the calling thread, so a single side starts no thread at all.
            if (!sides.empty()) results[0] = Run(sides[0]);
        }
        for (size_t i = 0; i < sides.size(); ++i) {
            // Counted before the failure check, so a size whose try failed still counts in
            // sizes_tried.
            ++count_;
            if (results[i].failure != ShrinkAttempt::Status::Shrunk) {
                failure_ = results[i].failure;
                error_ = results[i].error;
                // Results after the first failed one, in the order the sides were asked, are
                // dropped, while those before it stay cached.
                return false;
            }
            tried_.emplace(sides[i], std::move(results[i]));
        }
        return true;
    }

    // at() throws for a side that was never tried, so callers ask only about sides that Try has
    // just accepted.
    bool Fits(uint32_t side) const { return tried_.at(side).fits; }
    uint64_t SizeAt(uint32_t side) const { return tried_.at(side).size; }
    std::optional<SearchablePicture> Take(uint32_t side) { return std::move(tried_.at(side).picture); }
    int32_t Count() const { return count_; }
    ShrinkAttempt::Status Failure() const { return failure_; }
    const std::string& Error() const { return error_; }

private:
    Tried Run(uint32_t side) const {
        Tried tried;
        // Checked before the resize, so a stop skips the most costly step.
        if (stop_.stop_requested()) {
            tried.failure = ShrinkAttempt::Status::Stopped;
            return tried;
        }
        const engine::PictureSides sides = engine::SidesForLongSide(whole_.width, whole_.height, side);
        std::optional<engine::PreparedPicture> smaller = engine::ResizePicture(whole_, sides.width, sides.height);
        if (!smaller) {
            tried.failure = ShrinkAttempt::Status::NoMemory;
            return tried;
        }
        SearchablePicture searchable = MakeSearchable(std::move(*smaller), options_);
        // Measured whole, fitting or not: the sizes tell the search where to look next.
        const engine::TrialResult trial = Measure(searchable, options_, quality_, stop_);
        // A stop that arrives after a finished trial still counts as Stopped and discards the
        // measured size.
        if (trial.abandoned || stop_.stop_requested()) {
            tried.failure = ShrinkAttempt::Status::Stopped;
        } else if (!trial.ok) {
            tried.failure = ShrinkAttempt::Status::TrialFailed;
            tried.error = trial.error;
        } else {
            tried.size = trial.size;
            // Strictly under the target: with a target of 500000, a stream of exactly 500000 bytes
            // is TooLarge.
            tried.fits = trial.size < target_;
            if (tried.fits) tried.picture = std::move(searchable);
        }
        return tried;
    }

    // References only, so whole and options must outlive this object. In ShrinkToFit they are its
    // own arguments.
    const engine::PreparedPicture& whole_;
    const engine::EncoderOptions& options_;
    int32_t quality_;
    uint64_t target_;
    std::stop_token stop_;
    std::map<uint32_t, Tried> tried_;
    int32_t count_ = 0;
    ShrinkAttempt::Status failure_ = ShrinkAttempt::Status::Shrunk;
    std::string error_;
};

}  // namespace

ShrinkAttempt ShrinkToFit(const engine::PreparedPicture& whole, const engine::EncoderOptions& options,
                          int32_t quality, uint64_t stream_target, uint64_t whole_size, std::stop_token stop) {
    ShrinkAttempt attempt;
    const uint32_t long_side = std::max(whole.width, whole.height);
    // A picture already at or below the smallest long side returns the default NothingFits with no
    // size tried.
    if (long_side <= engine::kSmallestLongSide) return attempt;
    SizeTries tries(whole, options, quality, stream_target, stop);
    // FixedBytes is evaluated as an argument, before the search starts, on the calling thread.
    const engine::ShrinkSearchResult found = engine::LargestFittingLongSide(
        long_side, stream_target, whole_size, FixedBytes(whole, options, quality, stop),
        [&](const std::vector<uint32_t>& sides) {
            std::vector<engine::SideTrial> trials;
            // After a failed try the callback returns no trials, and the failure waits in tries
            // for the Failed case below.
            if (!tries.Try(sides)) return trials;
            for (uint32_t side : sides) {
                // One trial per side, in the order the sides were asked.
                trials.push_back({tries.Fits(side) ? engine::SizeFit::Fits : engine::SizeFit::TooLarge, tries.SizeAt(side)});
            }
            return trials;
        });
    attempt.sizes_tried = tries.Count();
    switch (found.status) {
        case engine::ShrinkSearchResult::Status::Found:
            attempt.status = ShrinkAttempt::Status::Shrunk;
            // Computed with the same function Run used, so these sides match the cached picture.
            attempt.size = engine::SidesForLongSide(whole.width, whole.height, found.long_side);
            attempt.picture = tries.Take(found.long_side);
            break;
        case engine::ShrinkSearchResult::Status::NothingFits: attempt.status = ShrinkAttempt::Status::NothingFits; break;
        case engine::ShrinkSearchResult::Status::Failed:
            // The status and message of the first try that failed.
            attempt.status = tries.Failure();
            attempt.error = tries.Error();
            break;
    }
    return attempt;
}

}  // namespace pipeline
