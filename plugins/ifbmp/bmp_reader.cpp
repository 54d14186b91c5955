#include "plugins/ifbmp/bmp_reader.h"

#include <limits>
#include <new>
#include <vector>

namespace ifbmp {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kCoreHeaderBytes = 12;

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

constexpr uint32_t kOs2ShortHeaderBytes = 16;
constexpr uint32_t kOs2HeaderBytes = 64;

bool KnownHeaderSize(uint32_t bytes) {
    return bytes == 12 || bytes == kOs2ShortHeaderBytes || bytes == 40 || bytes == 52 || bytes == 56 ||
           bytes == kOs2HeaderBytes || bytes == 108 || bytes == 124;
}

// A mask's field: where it starts and how many bits it has; false when its bits are not one run.
struct Field {
    uint32_t shift = 0;
    uint32_t bits = 0;
};

bool MakeField(uint32_t mask, Field& field) {
    field = {};
    if (mask == 0) return true;
    while (((mask >> field.shift) & 1u) == 0) ++field.shift;
    const uint32_t run = mask >> field.shift;
    while (field.bits < 32 && ((run >> field.bits) & 1u) != 0) ++field.bits;
    return field.bits == 32 || (run >> field.bits) == 0;
}

// The field's value widened (or narrowed) to 8 bits by repeating its top bits, so that the
// largest value gives 255 and 5-bit values give what the host makes of 5-5-5 pixels.
uint8_t Extract(uint32_t pixel, const Field& field) {
    if (field.bits == 0) return 0;
    const uint32_t value = field.bits == 32 ? pixel : (pixel >> field.shift) & ((1u << field.bits) - 1);
    if (field.bits >= 8) return static_cast<uint8_t>(value >> (field.bits - 8));
    uint32_t widened = value << (8 - field.bits);
    for (uint32_t filled = field.bits; filled < 8; filled *= 2) widened |= widened >> filled;
    return static_cast<uint8_t>(widened);
}

// Into a pixel of `bytes` 3 (blue, green, red) or 1 (grey, whose three are equal).
void Put(uint8_t* out, const Colour& colour, int bytes) {
    out[0] = colour.blue;
    if (bytes == 1) return;
    out[1] = colour.green;
    out[2] = colour.red;
}

// A colour table of greys only makes a grey picture (an index past it gives black, a grey too).
bool GreyPalette(const BmpLayout& layout) {
    if (layout.bits_per_pixel > 8 || layout.palette_entries == 0) return false;
    for (size_t i = 0; i < layout.palette_entries; ++i) {
        const Colour& entry = layout.palette[i];
        if (entry.red != entry.green || entry.green != entry.blue) return false;
    }
    return true;
}

Colour Indexed(const BmpLayout& layout, unsigned index) {
    // An index past the colour table names no colour: black.
    return index < layout.palette_entries ? layout.palette[index] : Colour{};
}

uint64_t RowBytes(const BmpLayout& layout) {
    // Width and height are below 2^28 here, so none of these products can overflow.
    return ((static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(layout.bits_per_pixel) + 31) / 32) * 4;
}

// Whether the file holds every stored row. The last row needs its pixels only: some writers
// leave its padding out.
bool HoldsEveryRow(size_t size, const BmpLayout& layout) {
    const uint64_t row_bits = static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(layout.bits_per_pixel);
    const uint64_t needed = RowBytes(layout) * (layout.height - 1) + (row_bits + 7) / 8;
    return layout.data_offset <= size && needed <= size - layout.data_offset;
}

// The caller has made sure that the file holds every row (HoldsEveryRow).
int32_t DecodeUncompressed(const uint8_t* data, const BmpLayout& layout, spi::Picture24& picture,
                           SpiProgress progress, intptr_t user) {
    const uint64_t row_bytes = RowBytes(layout);
    std::array<Field, 3> fields{};
    if (layout.bits_per_pixel == 16 || layout.bits_per_pixel == 32) {
        for (size_t i = 0; i < 3; ++i) {
            if (!MakeField(layout.masks[i], fields[i])) return SPI_BROKEN_DATA;
        }
    }
    const int32_t total = static_cast<int32_t>(layout.height);
    for (uint32_t stored = 0; stored < layout.height; ++stored) {
        if (spi::StopRequested(progress, static_cast<int32_t>(stored), total, user)) return SPI_ABORTED;
        const uint8_t* row = data + layout.data_offset + stored * row_bytes;
        uint8_t* out = layout.top_down ? picture.RowFromTop(stored) : picture.RowFromBottom(stored);
        const int bytes = picture.BytesPerPixel();
        for (uint32_t x = 0; x < layout.width; ++x, out += bytes) {
            switch (layout.bits_per_pixel) {
                case 1:
                    Put(out, Indexed(layout, (row[x / 8] >> (7 - x % 8)) & 1u), bytes);
                    break;
                case 4:
                    Put(out, Indexed(layout, x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15u), bytes);
                    break;
                case 8:
                    Put(out, Indexed(layout, row[x]), bytes);
                    break;
                case 16: {
                    const uint32_t pixel = spi::ReadLe16(row + static_cast<size_t>(x) * 2);
                    Put(out, Colour{Extract(pixel, fields[2]), Extract(pixel, fields[1]), Extract(pixel, fields[0])},
                        bytes);
                    break;
                }
                case 24: {
                    const uint8_t* pixel = row + static_cast<size_t>(x) * 3;
                    Put(out, Colour{pixel[0], pixel[1], pixel[2]}, bytes);
                    break;
                }
                default: {  // 32
                    const uint32_t pixel = spi::ReadLe32(row + static_cast<size_t>(x) * 4);
                    Put(out, Colour{Extract(pixel, fields[2]), Extract(pixel, fields[1]), Extract(pixel, fields[0])},
                        bytes);
                    break;
                }
            }
        }
    }
    return SPI_SUCCESS;
}

// Follows a run-length stream, bottom row first, handing each pixel it stores to `put(x, y, index)`
// (x and y may lie outside the picture; runs are not cut here) and telling `row_ended(y)` of each
// end of line, which may ask to stop. Deltas and an early end of a line skip pixels. The stream
// must reach the top row: data that runs out first, or an end-of-picture mark below the top row,
// is a damaged file, whose rows are not filled in.
template <typename Put, typename RowEnded>
int32_t FollowRunLength(const uint8_t* data, size_t size, const BmpLayout& layout, Put put, RowEnded row_ended) {
    const bool four_bits = layout.compression == kRle4;
    const uint64_t height = layout.height;
    // 64 bits: deltas can push the position far past the picture without wrapping around.
    uint64_t x = 0;
    uint64_t y = 0;
    if (layout.data_offset > size) return SPI_BROKEN_DATA;
    size_t at = layout.data_offset;
    while (y < height) {
        if (size - at < 2) return SPI_BROKEN_DATA;
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x) put(x, y, four_bits ? (i % 2 == 0 ? value >> 4 : value & 15u) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                if (row_ended(y)) return SPI_ABORTED;
                break;
            case 1:  // end of picture: the rest of the top row may stay as it is, no more
                return y + 1 >= height ? SPI_SUCCESS : SPI_BROKEN_DATA;
            case 2:  // move right and up
                if (size - at < 2) return SPI_BROKEN_DATA;
                x += data[at];
                y += data[at + 1];
                at += 2;
                break;
            default: {  // `value` pixels stored as they are, padded to an even number of bytes
                const size_t bytes = four_bits ? (static_cast<size_t>(value) + 1) / 2 : value;
                if (size - at < bytes) return SPI_BROKEN_DATA;
                for (unsigned i = 0; i < value; ++i, ++x) {
                    const uint8_t byte = data[at + (four_bits ? i / 2 : i)];
                    put(x, y, four_bits ? (i % 2 == 0 ? byte >> 4 : byte & 15u) : byte);
                }
                at += bytes;
                // The padding byte may be missing at the very end of the stream.
                if (bytes % 2 != 0 && at < size) ++at;
                break;
            }
        }
    }
    return SPI_SUCCESS;
}

// Whether the stream reaches the top row, found without a byte of the picture allocated: a few
// bytes declaring a huge picture must not cost its memory before they fail.
int32_t CheckRunLength(const uint8_t* data, size_t size, const BmpLayout& layout) {
    return FollowRunLength(
        data, size, layout, [](uint64_t, uint64_t, unsigned) {}, [](uint64_t) { return false; });
}

// Run-length encoded pixels, bottom row first. Pixels that the stream skips (by a delta or an
// early end of line) keep colour index 0; runs that reach past the right edge or the top are cut.
int32_t DecodeRunLength(const uint8_t* data, size_t size, const BmpLayout& layout, spi::Picture24& picture,
                        SpiProgress progress, intptr_t user) {
    const size_t width = layout.width;
    const size_t height = layout.height;
    std::vector<uint8_t> indices;
    try {
        indices.assign(width * height, 0);
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    }
    const int32_t followed = FollowRunLength(
        data, size, layout,
        [&](uint64_t x, uint64_t y, unsigned index) {
            if (x < width && y < height) indices[y * width + x] = static_cast<uint8_t>(index);
        },
        [&](uint64_t y) {
            return spi::StopRequested(progress, static_cast<int32_t>(y < height ? y : height),
                                      static_cast<int32_t>(height), user);
        });
    if (followed != SPI_SUCCESS) return followed;
    for (size_t row = 0; row < height; ++row) {
        uint8_t* out = picture.RowFromBottom(static_cast<uint32_t>(row));
        const uint8_t* in = indices.data() + row * width;
        const int bytes = picture.BytesPerPixel();
        for (size_t column = 0; column < width; ++column, out += bytes) Put(out, Indexed(layout, in[column]), bytes);
    }
    return SPI_SUCCESS;
}

}  // namespace

bool LooksLikeBmp(const uint8_t* head, size_t size) {
    if (!head || size < kFileHeaderBytes + 4) return false;
    return head[0] == 'B' && head[1] == 'M' && KnownHeaderSize(spi::ReadLe32(head + kFileHeaderBytes));
}

int32_t ReadLayout(const uint8_t* data, size_t size, BmpLayout& layout) {
    layout = {};
    if (!LooksLikeBmp(data, size)) return SPI_UNKNOWN_FORMAT;
    const uint32_t declared_offset = spi::ReadLe32(data + 10);
    layout.header_bytes = spi::ReadLe32(data + kFileHeaderBytes);
    if (size - kFileHeaderBytes < layout.header_bytes) return SPI_BROKEN_DATA;
    const uint8_t* header = data + kFileHeaderBytes;

    size_t palette_offset = kFileHeaderBytes + layout.header_bytes;
    size_t entry_bytes = 4;
    uint32_t colours_used = 0;
    if (layout.header_bytes == kCoreHeaderBytes) {
        // OS/2 1.x: 16-bit unsigned sizes, always bottom-up, colour entries of 3 bytes.
        layout.width = spi::ReadLe16(header + 4);
        layout.height = spi::ReadLe16(header + 6);
        layout.bits_per_pixel = spi::ReadLe16(header + 10);
        layout.compression = kRgb;
        entry_bytes = 3;
        if (layout.bits_per_pixel != 1 && layout.bits_per_pixel != 4 && layout.bits_per_pixel != 8 &&
            layout.bits_per_pixel != 24) {
            return SPI_BROKEN_DATA;
        }
    } else {
        // Windows headers, and OS/2 2.x ones, which begin as Windows' 40 bytes do; their short
        // form stops after the bits per pixel, the fields it leaves out being 0.
        const auto field = [&](size_t at) { return at + 4 <= layout.header_bytes ? spi::ReadLe32(header + at) : 0u; };
        const int32_t width = static_cast<int32_t>(spi::ReadLe32(header + 4));
        const int32_t height = static_cast<int32_t>(spi::ReadLe32(header + 8));
        layout.bits_per_pixel = spi::ReadLe16(header + 14);
        layout.compression = field(16);
        layout.x_pixels_per_metre = static_cast<int32_t>(field(24));
        layout.y_pixels_per_metre = static_cast<int32_t>(field(28));
        colours_used = field(32);
        // OS/2's compression 3 is Huffman coding and 4 run-length 24-bit pixels, not bit fields.
        const bool os2 = layout.header_bytes == kOs2ShortHeaderBytes || layout.header_bytes == kOs2HeaderBytes;
        if (os2 && layout.compression > kRle4) return SPI_UNKNOWN_FORMAT;
        if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return SPI_BROKEN_DATA;
        layout.width = static_cast<uint32_t>(width);
        layout.top_down = height < 0;
        layout.height = static_cast<uint32_t>(layout.top_down ? -height : height);

        switch (layout.compression) {
            case kRgb:
                if (layout.bits_per_pixel != 1 && layout.bits_per_pixel != 4 && layout.bits_per_pixel != 8 &&
                    layout.bits_per_pixel != 16 && layout.bits_per_pixel != 24 && layout.bits_per_pixel != 32) {
                    return SPI_BROKEN_DATA;
                }
                break;
            case kRle8:
            case kRle4:
                if (layout.bits_per_pixel != (layout.compression == kRle8 ? 8 : 4)) return SPI_BROKEN_DATA;
                // Run-length pictures are stored bottom-up only.
                if (layout.top_down) return SPI_BROKEN_DATA;
                break;
            case kBitFields:
                if (layout.bits_per_pixel != 16 && layout.bits_per_pixel != 32) return SPI_BROKEN_DATA;
                if (layout.header_bytes >= 52) {
                    for (size_t i = 0; i < 3; ++i) layout.masks[i] = spi::ReadLe32(header + 40 + 4 * i);
                } else {
                    // The three masks follow a 40-byte header, before any colour table.
                    if (size - palette_offset < 12) return SPI_BROKEN_DATA;
                    for (size_t i = 0; i < 3; ++i) layout.masks[i] = spi::ReadLe32(data + palette_offset + 4 * i);
                    palette_offset += 12;
                }
                break;
            default:
                // Embedded JPEG or PNG, Huffman and the rest: not ours to read.
                return SPI_UNKNOWN_FORMAT;
        }
    }
    if (layout.compression == kRgb && layout.bits_per_pixel == 16) layout.masks = {0x7C00, 0x03E0, 0x001F};
    if (layout.compression == kRgb && layout.bits_per_pixel == 32) layout.masks = {0xFF0000, 0xFF00, 0xFF};

    if (layout.width == 0 || layout.height == 0) return SPI_BROKEN_DATA;
    if (static_cast<uint64_t>(layout.width) * layout.height > spi::kMaxPixels) return SPI_NO_MEMORY;

    if (layout.bits_per_pixel <= 8) {
        const size_t possible = size_t{1} << layout.bits_per_pixel;
        size_t wanted = colours_used == 0 || colours_used > possible ? possible : colours_used;
        // The table ends where the pixels begin (when the file says so sensibly) or with the file.
        size_t limit = size;
        if (declared_offset >= palette_offset && declared_offset <= size) limit = declared_offset;
        const size_t room = limit >= palette_offset ? (limit - palette_offset) / entry_bytes : 0;
        if (wanted > room) wanted = room;
        if (wanted == 0) return SPI_BROKEN_DATA;
        for (size_t i = 0; i < wanted; ++i) {
            const uint8_t* entry = data + palette_offset + i * entry_bytes;
            layout.palette[i] = Colour{entry[0], entry[1], entry[2]};
        }
        layout.palette_entries = wanted;
        palette_offset += wanted * entry_bytes;
    }
    // Some writers leave the pixel offset 0; the pixels then follow the colour table.
    layout.data_offset = declared_offset == 0 ? palette_offset : declared_offset;
    if (layout.data_offset > size) return SPI_BROKEN_DATA;
    return SPI_SUCCESS;
}

int32_t DecodePixels(const uint8_t* data, size_t size, const BmpLayout& layout, spi::Picture24& picture,
                     SpiProgress progress, intptr_t user) {
    const bool run_length = layout.compression == kRle8 || layout.compression == kRle4;
    // A file whose data ends before its rows do is refused before its picture is allocated.
    if (run_length) {
        const int32_t checked = CheckRunLength(data, size, layout);
        if (checked != SPI_SUCCESS) return checked;
    } else if (!HoldsEveryRow(size, layout)) {
        return SPI_BROKEN_DATA;
    }
    const int32_t allocated = picture.Allocate(layout.width, layout.height, GreyPalette(layout));
    if (allocated != SPI_SUCCESS) return allocated;
    picture.SetDensity(layout.x_pixels_per_metre, layout.y_pixels_per_metre);
    if (run_length) return DecodeRunLength(data, size, layout, picture, progress, user);
    return DecodeUncompressed(data, layout, picture, progress, user);
}

}  // namespace ifbmp
