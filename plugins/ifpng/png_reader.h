#pragma once
// PNG files through libpng: every colour type and bit depth, interlaced or not. Samples of 16 bits
// are reduced to 8, palettes and low depths expanded, any transparency (an alpha channel or a
// tRNS chunk) composited onto white; a grey picture stays grey. The file's density goes with it. libpng's errors end the decoding with
// a result code; they never end the process.

#include <cstddef>
#include <cstdint>

#include "plugins/common/plugin_support.h"

namespace ifpng {

struct PngFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    // Bits per pixel of the file (bit depth times channels).
    int bits_per_pixel = 0;
    uint32_t x_pixels_per_metre = 0;  // 0 when the file does not say
    uint32_t y_pixels_per_metre = 0;
};

bool LooksLikePng(const uint8_t* head, size_t size);

// The header facts only. SPI_SUCCESS, SPI_UNKNOWN_FORMAT or SPI_BROKEN_DATA.
int32_t ReadFacts(const uint8_t* data, size_t size, PngFacts& facts);

// The whole picture into `picture` (allocated by the call). SPI_SUCCESS, SPI_UNKNOWN_FORMAT,
// SPI_BROKEN_DATA, SPI_NO_MEMORY or SPI_ABORTED.
int32_t Decode(const uint8_t* data, size_t size, spi::Picture24& picture, SpiProgress progress, intptr_t user);

}  // namespace ifpng
