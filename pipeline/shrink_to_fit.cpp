#include "pipeline/shrink_to_fit.h"

#include <algorithm>

#include "engine/shrink_search.h"

namespace pipeline {

ShrinkAttempt ShrinkToFit(const engine::PreparedPicture& whole, const engine::EncoderOptions& options,
                          int32_t quality, uint64_t stream_target, uint64_t whole_size, std::stop_token stop) {
    ShrinkAttempt attempt;
    const uint32_t long_side = std::max(whole.width, whole.height);
    // Only the latest size that fits is kept: the search ends on the largest.
    const auto try_side = [&](uint32_t side) -> engine::SideTrial {
        const engine::SideTrial failed{engine::SizeFit::Failed, 0};
        if (stop.stop_requested()) {
            attempt.status = ShrinkAttempt::Status::Stopped;
            return failed;
        }
        const engine::PictureSides size = engine::SidesForLongSide(whole.width, whole.height, side);
        std::optional<engine::PreparedPicture> smaller = engine::ResizePicture(whole, size.width, size.height);
        if (!smaller) {
            attempt.status = ShrinkAttempt::Status::NoMemory;
            return failed;
        }
        SearchablePicture searchable = MakeSearchable(std::move(*smaller), options);
        engine::TrialResult trial;
        {
            // Measured whole, fitting or not: the sizes tell the search where to look next.
            const PictureTrials trials(searchable, options);
            engine::TrialAsk ask;
            ask.stop = stop;
            trial = trials.Trials().Try(quality, ask);
        }
        if (trial.abandoned || stop.stop_requested()) {
            attempt.status = ShrinkAttempt::Status::Stopped;
            return failed;
        }
        if (!trial.ok) {
            attempt.status = ShrinkAttempt::Status::TrialFailed;
            attempt.error = trial.error;
            return failed;
        }
        if (trial.size >= stream_target) return {engine::SizeFit::TooLarge, trial.size};
        attempt.picture = std::move(searchable);
        attempt.size = size;
        return {engine::SizeFit::Fits, trial.size};
    };
    const engine::ShrinkSearchResult found =
        engine::LargestFittingLongSide(long_side, stream_target, whole_size, try_side);
    attempt.sizes_tried = found.sizes_tried;
    switch (found.status) {
        case engine::ShrinkSearchResult::Status::Found:
            attempt.status = ShrinkAttempt::Status::Shrunk;
            break;
        case engine::ShrinkSearchResult::Status::NothingFits:
            attempt.status = ShrinkAttempt::Status::NothingFits;
            attempt.picture.reset();
            break;
        case engine::ShrinkSearchResult::Status::Failed:
            attempt.picture.reset();
            break;  // the status says why
    }
    return attempt;
}

}  // namespace pipeline
