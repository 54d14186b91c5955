#pragma once
// A picture held in the platform's device-independent row layout: bottom row first, each row
// padded with zero bytes to a multiple of 4. Pixels of 16 bits are little-endian 5-5-5 words
// (bit 15 unused), of 24 bits blue, green, red, of 32 bits blue, green, red, unused.
// It stands for the platform bitmap of a clipboard, plug-in or decoded picture.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;  // always positive; rows are stored bottom-up
    int bits_per_pixel = 0;
    std::vector<uint8_t> rows;
    // What its source said besides the pixels: a colour table of greys only (a grey picture), and
    // the pixels per metre across and down (0 when it did not say).
    bool grey = false;
    int32_t x_pixels_per_metre = 0;
    int32_t y_pixels_per_metre = 0;

    static size_t RowBytes(uint32_t width, int bits_per_pixel) {
        return ((static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel) + 31) / 32) * 4;
    }
    size_t RowBytes() const { return RowBytes(width, bits_per_pixel); }
};

}  // namespace platform
