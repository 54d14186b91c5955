#pragma once
// A picture ready for its search, and the trials the search runs on it: transformed once when
// the encoder options allow it (each trial then only quantises and codes), otherwise its
// prepared pixels, compressed whole at every trial.

#include <cstdint>
#include <optional>

#include "engine/encoder_options.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/jpeg_trials.h"
#include "engine/prepared_picture.h"

namespace pipeline {

struct SearchablePicture {
    std::optional<engine::TransformedPicture> transformed;
    std::optional<engine::PreparedPicture> prepared;

    uint32_t Width() const;
    uint32_t Height() const;
};

// Transformed once when the options allow it and the transform takes the picture (the pixels are
// then let go); otherwise the prepared picture as it is.
SearchablePicture MakeSearchable(engine::PreparedPicture picture, const engine::EncoderOptions& options);

// The trials of one searchable picture, which must outlive them.
class PictureTrials {
public:
    PictureTrials(const SearchablePicture& picture, const engine::EncoderOptions& options);
    const engine::QualityTrials& Trials() const;
    // Trials at once for `cores`, held to what memory allows.
    int32_t TrialsAtOnce(int32_t cores) const;

private:
    std::optional<engine::TransformedTrials> fast_;
    std::optional<engine::JpegTrials> full_;
};

}  // namespace pipeline
