#pragma once
// The trials of the quality search on a real picture: each one a compression through libjpeg with
// the run's options at one quality. Measuring keeps no bytes and shares nothing between calls.

#include "engine/encoder_options.h"
#include "engine/prepared_picture.h"
#include "engine/quality_search.h"

namespace engine {

class JpegTrials : public QualityTrials {
public:
    // Both must outlive the trials.
    JpegTrials(const PreparedPicture& picture, const EncoderOptions& options) : picture_(picture), options_(options) {}

    TrialSize Measure(int32_t quality) const override;
    TrialStream Encode(int32_t quality) const override;

private:
    const PreparedPicture& picture_;
    const EncoderOptions& options_;
};

}  // namespace engine
