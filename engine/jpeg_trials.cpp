#include "engine/jpeg_trials.h"

#include "engine/jpeg/encoder.h"

namespace engine {

TrialSize JpegTrials::Measure(int32_t quality) const {
    MeasuredStream measured = MeasureJpeg(picture_, options_, quality);
    return TrialSize{measured.ok, measured.size, std::move(measured.error)};
}

TrialStream JpegTrials::Encode(int32_t quality) const {
    EncodedStream encoded = EncodeJpeg(picture_, options_, quality);
    return TrialStream{encoded.ok, std::move(encoded.bytes), std::move(encoded.error)};
}

}  // namespace engine
