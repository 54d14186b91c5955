#pragma once
// Turning a picture upright by its Exif orientation (1 to 8), as viewers show it: 2 mirrors it
// left to right, 3 turns it half round, 4 mirrors it top to bottom, 5 mirrors it along its main
// diagonal, 6 turns it a quarter clockwise, 7 mirrors it along the other diagonal, 8 turns it a
// quarter anticlockwise. 5 to 8 swap the width and the height.

#include <cstdint>

#include "platform/memory.h"

namespace engine {

// True for the orientations that change the picture (2 to 8).
bool ChangesPicture(int orientation);
// True for those that swap the width and the height (5 to 8).
bool SwapsSides(int orientation);

// The samples (`components` bytes a pixel, rows top to bottom) turned upright into a new buffer;
// null when it cannot be allocated. `width` and `height` are those of the stored picture.
platform::ByteBuffer Reorient(const uint8_t* samples, uint32_t width, uint32_t height, int components, int orientation);

}  // namespace engine
