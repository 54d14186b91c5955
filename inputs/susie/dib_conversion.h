#pragma once
// Turns the two blocks a plug-in's GetPicture hands over (bitmap information and pixel rows) into
// a bitmap of the display's pixel format, as the platform does when it builds a screen bitmap
// from a device-independent one. The blocks are outside input: every field of the header is
// checked against what the blocks really hold before a byte is read.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/pixel_limit.h"
#include "platform/bitmap.h"

namespace inputs {

// The display's pixel format: 32 bits, blue, green, red, 0; rows bottom first.
inline constexpr int kDisplayBitsPerPixel = 32;

// `info` holds `info_bytes` bytes: a BITMAPINFOHEADER (biSize at least 40, little-endian) and the
// colour table right after it; `bits` holds `bits_bytes` bytes of rows. Accepted: 1, 4, 8, 16
// (5-5-5), 24 and 32 bits per pixel, uncompressed, rows bottom-up or top-down. None for anything
// else, for a header whose sizes the blocks do not hold, and for a picture beyond memory.
// More than `max_pixels` pixels is refused before anything is allocated. The bitmap is grey when
// the picture's colour table holds greys only, and keeps the header's pixels per metre.
std::optional<platform::Bitmap> DibToDisplayBitmap(const uint8_t* info, size_t info_bytes, const uint8_t* bits,
                                                   size_t bits_bytes, uint64_t max_pixels = engine::kDefaultPixelLimit);

// Width and rows of the picture the header describes (rows counted whichever way they run); none
// when the block is too short or the sizes are no picture's.
struct DibSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
std::optional<DibSize> DibPictureSize(const uint8_t* info, size_t info_bytes);

// The 5-bit channel of a 5-5-5 pixel widened to 8 bits, its top bits repeated in the low three,
// so that 0 stays 0 and 31 becomes 255.
inline uint8_t WidenFiveBits(unsigned value) {
    return static_cast<uint8_t>(((value & 31u) << 3) | ((value & 31u) >> 2));
}

}  // namespace inputs
