#pragma once
// Our reader of Windows and OS/2 bitmap files: headers of 12 (OS/2 1.x core), 16 and 64 (OS/2
// 2.x), 40, 52, 56, 108 (V4) and 124 (V5) bytes; 1, 4, 8, 16, 24 and 32 bits per pixel; rows
// bottom-up or top-down; uncompressed, with bit-field masks, or run-length encoded (RLE8, RLE4).
// Alpha is not used. A picture whose colour table holds greys only is handed over grey, and the
// file's density goes with it. Every offset and size of the file is checked before it is followed.

#include <array>
#include <cstddef>
#include <cstdint>

#include "plugins/common/plugin_support.h"

namespace ifbmp {

struct Colour {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

struct BmpLayout {
    uint32_t header_bytes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool top_down = false;
    int bits_per_pixel = 0;
    uint32_t compression = 0;
    std::array<uint32_t, 3> masks{};  // red, green, blue, for 16 and 32 bits
    std::array<Colour, 256> palette{};
    size_t palette_entries = 0;
    size_t data_offset = 0;
    int32_t x_pixels_per_metre = 0;
    int32_t y_pixels_per_metre = 0;
};

// True when the first bytes look like a bitmap file this reader knows (the "BM" signature and a
// header size it reads).
bool LooksLikeBmp(const uint8_t* head, size_t size);

// Reads the file and information headers and the colour table. SPI_SUCCESS,
// SPI_UNKNOWN_FORMAT (not a bitmap we read) or SPI_BROKEN_DATA.
int32_t ReadLayout(const uint8_t* data, size_t size, BmpLayout& layout);

// Decodes the pixels into `picture`, which the call allocates. SPI_SUCCESS, SPI_BROKEN_DATA
// (corrupt pixel data, or data that ends before the rows do, found before anything is allocated),
// SPI_NO_MEMORY or SPI_ABORTED.
int32_t DecodePixels(const uint8_t* data, size_t size, const BmpLayout& layout, spi::Picture24& picture,
                     SpiProgress progress, intptr_t user);

}  // namespace ifbmp
