#include "plugins/ifpng/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace ifpng {
namespace {

constexpr size_t kSignatureBytes = 8;
// Deflate's best: a match of 258 bytes in two bits of a dynamic block, 1032 bytes a byte.
constexpr uint64_t kMostInflatedPerByte = 1032;

// The compressed pixel bytes the file holds: every IDAT chunk's data as far as the file goes.
uint64_t ImageDataBytes(const uint8_t* data, size_t size) {
    uint64_t total = 0;
    size_t at = kSignatureBytes;
    while (size - at >= 8) {
        const uint64_t length = spi::ReadBe32(data + at);
        const uint8_t* type = data + at + 4;
        at += 8;
        const uint64_t present = std::min<uint64_t>(length, size - at);
        if (std::memcmp(type, "IDAT", 4) == 0) total += present;
        if (std::memcmp(type, "IEND", 4) == 0 || present < length || size - at - present < 4) break;
        at += static_cast<size_t>(present) + 4;
    }
    return total;
}

// Whether the file's compressed pixels could possibly hold every row: each row is its filter byte
// and its packed samples, which deflate shrinks 1032 times at the very most. A file that cannot
// is damaged, and is refused before anything is allocated for its picture.
bool CouldHoldEveryRow(const uint8_t* data, size_t size, png_uint_32 width, png_uint_32 height, int bits_per_pixel,
                       bool interlaced) {
    // Interlaced passes pack their rows apart, never into fewer bytes than the pixels need.
    const uint64_t row_bytes = (uint64_t{width} * static_cast<uint64_t>(bits_per_pixel) + 7) / 8;
    const uint64_t needed = interlaced ? (uint64_t{width} * height * static_cast<uint64_t>(bits_per_pixel)) / 8
                                       : uint64_t{height} * (row_bytes + 1);
    return needed / kMostInflatedPerByte <= ImageDataBytes(data, size) + 1;
}

// Everything the libpng part of a decoding works with. Plain data only: libpng's errors jump back
// into RunLibpng, past the frames of libpng and of the callbacks below, and no destructor may be
// skipped on the way. The buffers are released by the caller, after the jump has landed.
struct Job {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool facts_only;
    PngFacts* facts;
    spi::Picture24* picture;
    SpiProgress progress;
    intptr_t user;
    uint8_t* rows;  // RGBA or RGB, one row or (interlaced) the whole picture; malloc'ed
    int32_t result;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    Job* job = static_cast<Job*>(png_get_io_ptr(png));
    if (length > job->size - job->at) png_error(png, "truncated");
    std::memcpy(out, job->data + job->at, length);
    job->at += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

uint8_t OverWhite(unsigned value, unsigned alpha) {
    return static_cast<uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// One row of 8-bit RGB or RGBA (`channels` 3 or 4) as BGR, any alpha composited onto white.
void ToBgr(const uint8_t* in, uint8_t* out, uint32_t width, int channels) {
    if (channels == 3) {
        for (uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return;
    }
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = OverWhite(in[2], in[3]);
        out[1] = OverWhite(in[1], in[3]);
        out[2] = OverWhite(in[0], in[3]);
    }
}

// One row of 8-bit grey or grey and alpha (`channels` 1 or 2) as grey, any alpha composited onto
// white, which keeps it grey.
void ToGrey(const uint8_t* in, uint8_t* out, uint32_t width, int channels) {
    if (channels == 1) {
        std::memcpy(out, in, width);
        return;
    }
    for (uint32_t x = 0; x < width; ++x, in += 2) out[x] = OverWhite(in[0], in[1]);
}

void ToPicture(const uint8_t* in, uint8_t* out, uint32_t width, int channels) {
    if (channels <= 2) return ToGrey(in, out, width, channels);
    ToBgr(in, out, width, channels);
}

// The libpng calls. Returns a result code; a libpng error lands at the setjmp and gives
// SPI_BROKEN_DATA (or the code the job noted before it asked libpng to stop).
int32_t RunLibpng(png_structp png, png_infop info, Job* job) {
    if (setjmp(png_jmpbuf(png))) return job->result != SPI_SUCCESS ? job->result : SPI_BROKEN_DATA;

    png_set_read_fn(png, job, ReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    job->facts->width = width;
    job->facts->height = height;
    job->facts->bit_depth = bit_depth;
    job->facts->colour_type = colour_type;
    job->facts->bits_per_pixel = bit_depth * png_get_channels(png, info);
    job->facts->x_pixels_per_metre = png_get_x_pixels_per_meter(png, info);
    job->facts->y_pixels_per_metre = png_get_y_pixels_per_meter(png, info);
    if (job->facts_only) return SPI_SUCCESS;
    // A picture beyond our limit is too large, whatever its data; then one whose data cannot hold
    // its rows is damaged. Both before anything is allocated.
    if (uint64_t{width} * height > spi::kMaxPixels) return job->result = SPI_NO_MEMORY;
    if (!CouldHoldEveryRow(job->data, job->size, width, height, job->facts->bits_per_pixel,
                           interlace != PNG_INTERLACE_NONE)) {
        return job->result = SPI_BROKEN_DATA;
    }

    // Everything to 8-bit R, G, B, A, or a grey picture to 8-bit grey (and alpha): it stays grey.
    const bool grey = colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    png_set_expand(png);
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
    png_set_scale_16(png);
#else
    png_set_strip_16(png);
#endif
    const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!has_alpha && !grey) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Usually RGBA (or grey, or grey and alpha) by now. But a tRNS chunk that libpng cancels as
    // it reads on (one before a palette chunk) still counts as present above and is not expanded,
    // which leaves RGB (or grey alone).
    const int channels = png_get_channels(png, info);
    const bool expected = grey ? channels == 1 || channels == 2 : channels == 3 || channels == 4;
    if (png_get_bit_depth(png, info) != 8 || !expected ||
        png_get_rowbytes(png, info) != static_cast<size_t>(width) * static_cast<size_t>(channels)) {
        job->result = SPI_INTERNAL_ERROR;
        png_error(png, "unexpected layout");
    }

    job->result = job->picture->Allocate(width, height, grey);
    if (job->result != SPI_SUCCESS) return job->result;
    job->picture->SetDensity(job->facts->x_pixels_per_metre, job->facts->y_pixels_per_metre);
    // An interlaced picture comes in passes over the whole picture, so it needs all its rows at
    // once; a plain one is read a row at a time.
    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t buffered_rows = passes > 1 ? height : 1;
    job->rows = static_cast<uint8_t*>(std::malloc(row_bytes * buffered_rows));
    if (!job->rows) return job->result = SPI_NO_MEMORY;

    const int32_t total = static_cast<int32_t>(height);
    if (passes > 1) {
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, job->rows + y * row_bytes, nullptr);
        }
        for (png_uint_32 y = 0; y < height; ++y) {
            ToPicture(job->rows + y * row_bytes, job->picture->RowFromTop(y), width, channels);
        }
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (spi::StopRequested(job->progress, static_cast<int32_t>(y), total, job->user)) {
                return job->result = SPI_ABORTED;
            }
            png_read_row(png, job->rows, nullptr);
            ToPicture(job->rows, job->picture->RowFromTop(y), width, channels);
        }
    }
    // A file cut short after its pixels is still a broken file.
    png_read_end(png, nullptr);
    return SPI_SUCCESS;
}

int32_t Run(const uint8_t* data, size_t size, bool facts_only, PngFacts& facts, spi::Picture24* picture,
            SpiProgress progress, intptr_t user) {
    if (!LooksLikePng(data, size)) return SPI_UNKNOWN_FORMAT;
    Job job{data, size, 0, facts_only, &facts, picture, progress, user, nullptr, SPI_SUCCESS};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (!png) return SPI_NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return SPI_NO_MEMORY;
    }
    // Refuse pictures beyond our limit while the header is read, before any row is allocated.
    png_set_user_limits(png, 1u << 24, 1u << 24);
    // libpng reads a text, profile, palette-suggestion or Exif chunk into a buffer of the length
    // the chunk claims, zeroed first: 60 bytes claiming a gigabyte made it take one. We use none of
    // them, so every chunk but the pixels, the palette, the transparency and the density is
    // skipped as it is read.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kKept[] = "pHYs";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kKept, 1);
    const int32_t result = RunLibpng(png, info, &job);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(job.rows);
    return result;
}

}  // namespace

bool LooksLikePng(const uint8_t* head, size_t size) {
    return head && size >= kSignatureBytes && png_sig_cmp(head, 0, kSignatureBytes) == 0;
}

int32_t ReadFacts(const uint8_t* data, size_t size, PngFacts& facts) {
    facts = {};
    return Run(data, size, true, facts, nullptr, nullptr, 0);
}

int32_t Decode(const uint8_t* data, size_t size, spi::Picture24& picture, SpiProgress progress, intptr_t user) {
    PngFacts facts;
    return Run(data, size, false, facts, &picture, progress, user);
}

}  // namespace ifpng
