#pragma once
// Decodes a JPEG stream held in memory into R, G, B bytes, rows top to bottom, no padding: the
// pixels a picture is prepared from. Grey streams give R = G = B; CMYK and YCCK streams are turned
// into real colours. Failures come back with their reason; nothing is shown here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memory.h"

namespace engine {

struct DecodedPicture {
    enum class Failure { None, Codec, OutOfMemory };

    Failure failure = Failure::None;
    std::string codec_message;  // libjpeg's message of a Codec failure
    // Known as soon as libjpeg has read the header, so a picture too large for memory still
    // reports its size.
    uint32_t width = 0;
    uint32_t height = 0;
    platform::ByteBuffer rgb;

    bool ok() const { return failure == Failure::None && rgb != nullptr; }
};

DecodedPicture DecodeJpeg(const uint8_t* data, size_t size);

}  // namespace engine
