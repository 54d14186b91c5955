#pragma once
// Test pictures as the engine takes them.

#include <cstring>

#include "engine/prepared_picture.h"
#include "tests/support/pictures.h"

namespace testsupport {

// The picture's R, G, B bytes prepared as the run prepares decoded pixels: colour, or grey.
inline engine::PreparedPicture Prepared(const Rgb& picture, bool grey = false) {
    platform::ByteBuffer rgb = platform::TryAllocate(picture.pixels.size());
    if (!picture.pixels.empty()) std::memcpy(rgb.get(), picture.pixels.data(), picture.pixels.size());
    return std::move(*engine::PreparePicture(std::move(rgb), picture.width, picture.height, 3, grey));
}

}  // namespace testsupport
