// The BMP plug-in's reader on a file's bytes, as its GetPicture runs it, and the host's conversion
// of the two blocks it hands over.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "inputs/susie/dib_conversion.h"
#include "plugins/ifbmp/bmp_reader.h"

namespace {

// Run-length pictures may claim their full size in a handful of bytes; the reader allows 2^28
// pixels, which would take seconds an input. A smaller picture covers the same code.
constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

struct Progress {
    int32_t calls = 0;
    int32_t last_done = -1;
    int32_t stop_after = -1;  // calls; -1: never
};

int32_t OnProgress(int32_t done, int32_t total, intptr_t user) {
    Progress& progress = *reinterpret_cast<Progress*>(user);
    FUZZ_CHECK(done >= 0 && done <= total);
    FUZZ_CHECK(done >= progress.last_done);
    progress.last_done = done;
    return ++progress.calls == progress.stop_after ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool looks_like_bmp = ifbmp::LooksLikeBmp(data, size);
    ifbmp::BmpLayout layout;
    const int32_t parsed = ifbmp::ReadLayout(data, size, layout);
    if (!looks_like_bmp) FUZZ_CHECK(parsed == SPI_UNKNOWN_FORMAT);
    if (parsed != SPI_SUCCESS) return 0;
    FUZZ_CHECK(layout.width > 0 && layout.height > 0);
    FUZZ_CHECK(layout.palette_entries <= layout.palette.size());
    FUZZ_CHECK(layout.data_offset <= size);
    if (uint64_t{layout.width} * layout.height > kMaxPixels) return -1;

    // A host may stop the decoding from its progress callback; the input's size picks when, so
    // that the same input always takes the same path.
    Progress progress;
    if (size % 5 == 0) progress.stop_after = 1 + static_cast<int32_t>(size % 3);
    spi::Picture24 picture;
    const int32_t decoded = ifbmp::DecodePixels(data, size, layout, picture, OnProgress,
                                                reinterpret_cast<intptr_t>(&progress));
    FUZZ_CHECK(decoded == SPI_SUCCESS || decoded == SPI_BROKEN_DATA || decoded == SPI_NO_MEMORY ||
               decoded == SPI_ABORTED);
    if (decoded != SPI_SUCCESS) return 0;
    FUZZ_CHECK(picture.Width() == layout.width && picture.Height() == layout.height);

    // 24 bits a pixel, or 8 with a table of greys for a grey picture.
    const size_t info_bytes = picture.InfoBytes();
    const size_t bits_bytes = picture.BitsBytes();
    void* info = nullptr;
    void* bits = nullptr;
    picture.HandOver(&info, &bits);
    const auto bitmap = inputs::DibToDisplayBitmap(static_cast<const uint8_t*>(info), info_bytes,
                                                   static_cast<const uint8_t*>(bits), bits_bytes);
    std::free(info);
    std::free(bits);
    // What the plug-in hands over, the host always takes.
    FUZZ_CHECK(bitmap.has_value());
    FUZZ_CHECK(bitmap->width == layout.width && bitmap->height == layout.height);
    return 0;
}
