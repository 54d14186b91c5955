#pragma once
// A picture ready for the encoder, made once per image: its size and its samples, either three
// per pixel (R, G, B) for a colour JPEG or one (grey) for a grey JPEG, rows top to bottom with no
// padding. Trials only read it, so any number of them may share one.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/picture_markers.h"
#include "engine/result.h"
#include "platform/memory.h"

namespace engine {

struct PreparedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;  // 3: R, G, B; 1: grey
    platform::ByteBuffer samples;
    PictureMarkers markers;  // written into every stream of the picture

    uint64_t RowBytes() const { return static_cast<uint64_t>(width) * static_cast<uint64_t>(components); }
    const uint8_t* Row(uint32_t y) const { return samples.get() + y * RowBytes(); }
};

// The grey value of one pixel: (0.587 G + 0.299 R) + 0.114 B in double precision, truncated.
// Neutral greys therefore often lose a step: (128, 128, 128) becomes 127.
uint8_t GreyValue(uint8_t red, uint8_t green, uint8_t blue);

// Takes over decoded samples (rows top to bottom, no padding): R, G, B when `components` is 3, grey
// when it is 1. A grey source stays grey; a colour one becomes grey when `grey` asks for it, its
// pixels then turned into grey samples and released. When the grey samples cannot be allocated the
// failure is no_picture_memory.
Result<PreparedPicture> PreparePicture(platform::ByteBuffer samples, uint32_t width, uint32_t height, int components,
                                       bool grey, PictureMarkers markers = {});

}  // namespace engine
