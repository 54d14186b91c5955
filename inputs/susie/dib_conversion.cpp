/*
 * Checks the two blocks a plug-in hands over and converts them into a 32-bit blue, green, red,
 * zero bitmap, bottom row first. DibToDisplayBitmap reads the header, has DibPictureSize derive
 * the width and row count, and refuses bad headers, over-limit sizes and blocks too short for the
 * rows or colour table before it allocates. It then converts each row with ConvertRow. Pixels of 8
 * bits or fewer look up a colour table copied from just after the header; 16-bit pixels are
 * widened with WidenFiveBits.
 */
#include "inputs/susie/dib_conversion.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/heap_block.h"

namespace inputs {
namespace {

// Every field read here lies within these fixed 40 bytes: size at 0, width 4, height 8, depth 14,
// compression 16, densities 24 and 28, colours used 32.
constexpr size_t kInfoHeaderBytes = 40;

// Little-endian reads; callers must already know the bytes lie inside their block.
uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t ReadU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

int32_t ReadI32(const uint8_t* at) { return static_cast<int32_t>(ReadU32(at)); }

struct Colour {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

void Put(uint8_t* out, const Colour& colour) {
    out[0] = colour.blue;
    out[1] = colour.green;
    out[2] = colour.red;
    out[3] = 0;
}

// One source row into one row of the display format. Indices past the colour table give black,
// as they name no colour.
void ConvertRow(const uint8_t* row, uint8_t* out, uint32_t width, int bits_per_pixel,
                const std::array<Colour, 256>& table, size_t table_entries) {
    // With a two-entry table, index 3 yields black rather than reading stale or zeroed entries
    // past the table.
    auto indexed = [&](unsigned index) { return index < table_entries ? table[index] : Colour{}; };
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        switch (bits_per_pixel) {
            case 1:
                // The leftmost pixel sits in a byte's top bit: x = 9 reads bit 6 of byte 1.
                Put(out, indexed((row[x / 8] >> (7 - x % 8)) & 1u));
                break;
            case 4:
                // Even columns take the high nibble, odd columns the low one.
                Put(out, indexed(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15u));
                break;
            case 8:
                Put(out, indexed(row[x]));
                break;
            case 16: {
                const unsigned word = ReadU16(row + static_cast<size_t>(x) * 2);
                // Blue is the low five bits, green the next five, red bits 10 to 14; the top bit
                // is ignored.
                Put(out, Colour{WidenFiveBits(word), WidenFiveBits(word >> 5), WidenFiveBits(word >> 10)});
                break;
            }
            case 24: {
                const uint8_t* pixel = row + static_cast<size_t>(x) * 3;
                Put(out, Colour{pixel[0], pixel[1], pixel[2]});
                break;
            }
            // A 32-bit source's fourth byte is dropped; Put always writes 0 there.
            default: {  // 32
                const uint8_t* pixel = row + static_cast<size_t>(x) * 4;
                Put(out, Colour{pixel[0], pixel[1], pixel[2]});
                break;
            }
        }
    }
}

}  // namespace

std::optional<DibSize> DibPictureSize(const uint8_t* info, size_t info_bytes) {
    if (!info || info_bytes < kInfoHeaderBytes) return std::nullopt;
    const int32_t width = ReadI32(info + 4);
    const int32_t height = ReadI32(info + 8);
    // INT32_MIN has no positive counterpart; it is no height either way.
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    // A negative height marks top-down rows; -100 gives 100 rows.
    return DibSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height < 0 ? -height : height)};
}

std::optional<platform::Bitmap> DibToDisplayBitmap(const uint8_t* info, size_t info_bytes, const uint8_t* bits,
                                                   size_t bits_bytes, uint64_t max_pixels) {
    if (!info || !bits || info_bytes < kInfoHeaderBytes) return std::nullopt;
    const uint32_t header_bytes = ReadU32(info);
    const std::optional<DibSize> size = DibPictureSize(info, info_bytes);
    const int32_t height = ReadI32(info + 8);
    const int bits_per_pixel = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    const uint32_t colours_used = ReadU32(info + 32);

    // The colour table starts at header_bytes, so it must lie inside the info block.
    if (header_bytes < kInfoHeaderBytes || header_bytes > info_bytes) return std::nullopt;
    if (compression != 0) return std::nullopt;
    if (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8 && bits_per_pixel != 16 &&
        bits_per_pixel != 24 && bits_per_pixel != 32) {
        return std::nullopt;
    }
    if (!size) return std::nullopt;
    const bool top_down = height < 0;
    const uint32_t rows = size->height;
    const uint32_t columns = size->width;
    // The pixel limit is applied before any size is formed or memory is reserved.
    if (uint64_t{rows} * columns > max_pixels) return std::nullopt;

    // Sizes in 64 bits: a width below 2^31 times 32 bits and a height below 2^31 cannot overflow
    // the row length, but their product can, so it is checked before it is formed.
    const uint64_t row_bytes = platform::Bitmap::RowBytes(columns, bits_per_pixel);
    // The zero check keeps the division defined.
    if (row_bytes == 0 || rows > UINT64_MAX / row_bytes) return std::nullopt;
    if (row_bytes * rows > bits_bytes) return std::nullopt;

    std::array<Colour, 256> table{};
    size_t table_entries = 0;
    if (bits_per_pixel <= 8) {
        // An 8-bit picture declaring 0 colours gets 256 entries; declaring 300 is clamped to 256;
        // a 4-bit one declaring 10 gets 10.
        const size_t possible = size_t{1} << bits_per_pixel;
        const size_t declared = colours_used == 0 ? possible : colours_used;
        table_entries = declared < possible ? declared : possible;
        // The entries that can be used must be in the block; a longer declared table is tolerated.
        if (table_entries * 4 > info_bytes - header_bytes) return std::nullopt;
        for (size_t i = 0; i < table_entries; ++i) {
            const uint8_t* entry = info + header_bytes + i * 4;
            table[i] = Colour{entry[0], entry[1], entry[2]};
        }
    }

    const uint64_t out_row_bytes = static_cast<uint64_t>(columns) * 4;
    // The output is 4 bytes per pixel, so its size is checked for overflow and tested against
    // available memory before the bitmap is built.
    if (rows > UINT64_MAX / out_row_bytes || !platform::CouldAllocate(out_row_bytes * rows)) return std::nullopt;
    platform::Bitmap bitmap;
    bitmap.width = columns;
    bitmap.height = rows;
    bitmap.bits_per_pixel = kDisplayBitsPerPixel;
    // Indices past the table give black, a grey too.
    bitmap.grey = table_entries > 0 && std::all_of(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(table_entries),
                                                   [](const Colour& c) { return c.red == c.green && c.green == c.blue; });
    // Negative densities in the header become 0.
    bitmap.x_pixels_per_metre = std::max(ReadI32(info + 24), 0);
    bitmap.y_pixels_per_metre = std::max(ReadI32(info + 28), 0);
    // A failed allocation becomes no bitmap instead of an exception.
    try {
        bitmap.rows.resize(static_cast<size_t>(out_row_bytes * rows));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (uint32_t row = 0; row < rows; ++row) {
        // Output row `row` counts from the bottom; a top-down source stores the bottom row last.
        const uint32_t source = top_down ? rows - 1 - row : row;
        // row_bytes and out_row_bytes are 64-bit, so both offsets are computed in 64 bits.
        ConvertRow(bits + source * row_bytes, bitmap.rows.data() + row * out_row_bytes, columns, bits_per_pixel,
                   table, table_entries);
    }
    return bitmap;
}

}  // namespace inputs
