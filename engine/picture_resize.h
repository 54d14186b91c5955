#pragma once
// Smaller copies of a prepared picture, for a picture that no quality brings under its target.
// The resampling is Mitchell and Netravali's cubic (B = C = 1/3) in linear light (sRGB samples are
// turned into light, filtered and coded again, rounded to the nearest code), with the edges
// clamped, so that neither dark fringes nor a gamma shift come with the smaller size. It runs in
// vector registers; every vector unit gives the same picture.

#include <cstdint>
#include <optional>

#include "engine/jpeg/vector_unit.h"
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
// The same on the vector unit given (tests compare the units).
std::optional<PreparedPicture> ResizePicture(const PreparedPicture& picture, uint32_t width, uint32_t height,
                                             VectorUnit unit);

}  // namespace engine
