#pragma once
// Turns a prepared picture into a JPEG stream through libjpeg with every option of the run
// applied, at one quality: measured only (a trial of the search) or kept whole (the stream that
// is written). Both give the same bytes for the same arguments. libjpeg's failures come back as
// its message; nothing is shown here.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/prepared_picture.h"

namespace engine {

struct MeasuredStream {
    bool ok = false;
    uint64_t size = 0;  // the stream's length in bytes
    std::string error;  // libjpeg's message when not ok
};

struct EncodedStream {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string error;  // libjpeg's message, or a note that memory ran out, when not ok
};

// Qualities outside 1..100 are brought into range by libjpeg (0 and below act as 1).
MeasuredStream MeasureJpeg(const PreparedPicture& picture, const EncoderOptions& options, int32_t quality);
EncodedStream EncodeJpeg(const PreparedPicture& picture, const EncoderOptions& options, int32_t quality);

}  // namespace engine
