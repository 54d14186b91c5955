#pragma once
// Decodes a JPEG stream held in memory into the samples a picture is prepared from: R, G, B bytes
// for a colour stream (CMYK and YCCK turned into real colours), one grey byte a pixel for a grey
// one; rows top to bottom, no padding. The source's JFIF density and colour profile come with it.
// Failures come back with their reason; nothing is shown here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/picture_markers.h"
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
    int components = 0;  // 3: R, G, B; 1: grey
    platform::ByteBuffer samples;
    // As the source has them: its JFIF density, and its colour profile whatever it is.
    PictureMarkers markers;

    bool ok() const { return failure == Failure::None && samples != nullptr; }
};

DecodedPicture DecodeJpeg(const uint8_t* data, size_t size);

}  // namespace engine
