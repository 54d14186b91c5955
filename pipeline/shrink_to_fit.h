#pragma once
// A picture that no quality brings under its target, made smaller instead: the largest size (the
// longer side in whole pixels, the aspect ratio kept) whose stream fits at the shrink quality,
// each size resampled from the whole picture. The sides tried come from the engine's search
// (engine/shrink_search.h), two at a time, side by side, where the sizes measured so far put
// the answer, so that a handful of resampled trials find the size.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/encoder_options.h"
#include "engine/picture_resize.h"
#include "engine/prepared_picture.h"
#include "pipeline/searchable_picture.h"

namespace pipeline {

struct ShrinkAttempt {
    enum class Status {
        Shrunk,       // `picture` fits at the quality asked for, and one pixel more on its longer side does not
        NothingFits,  // not even the smallest size
        NoMemory,     // for a resampled picture
        TrialFailed,  // libjpeg's message in `error`
        Stopped,
    };
    Status status = Status::NothingFits;
    std::optional<SearchablePicture> picture;
    engine::PictureSides size;
    std::string error;
    int32_t sizes_tried = 0;  // on the whole picture
};

// `whole` is the picture as it would have been written (upright, grey when asked for);
// `stream_target` the bytes its stream must stay under; `whole_size` its stream's size at
// `quality` when known (0 otherwise), which lets the search start near the answer.
ShrinkAttempt ShrinkToFit(const engine::PreparedPicture& whole, const engine::EncoderOptions& options,
                          int32_t quality, uint64_t stream_target, uint64_t whole_size, std::stop_token stop);

}  // namespace pipeline
