#pragma once
// Smaller copies of a prepared picture, for a picture that no quality brings under its target.
// The resampling is stb_image_resize's Mitchell filter in linear light (sRGB samples are
// linearised, filtered and encoded again), with the edges clamped, so that neither dark fringes
// nor a gamma shift come with the smaller size.

#include <cstdint>
#include <optional>

#include "engine/prepared_picture.h"

namespace engine {

struct PictureSides {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The sides of a picture of `width` x `height` scaled to `long_side` on its longer side, the
// shorter side rounded to the nearest pixel and at least 1.
PictureSides SidesForLongSide(uint32_t width, uint32_t height, uint32_t long_side);

// `picture` resampled to `width` x `height` (each at least 1), with its markers; none when the
// memory for it cannot be had.
std::optional<PreparedPicture> ResizePicture(const PreparedPicture& picture, uint32_t width, uint32_t height);

}  // namespace engine
