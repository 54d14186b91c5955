// The PNG plug-in's reader on a file's bytes: the header facts its GetPictureInfo gives, the
// whole picture its GetPicture decodes, and the host's conversion of the blocks it hands over.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "inputs/susie/dib_conversion.h"
#include "plugins/ifpng/png_reader.h"

namespace {

// The reader allows 2^28 pixels; zlib makes such a picture out of a few kilobytes, which would
// take seconds an input. A smaller picture covers the same code.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

struct Progress {
    int32_t calls = 0;
    int32_t stop_after = -1;  // calls; -1: never
};

int32_t OnProgress(int32_t done, int32_t total, intptr_t user) {
    Progress& progress = *reinterpret_cast<Progress*>(user);
    FUZZ_CHECK(done >= 0 && done < total);
    return ++progress.calls == progress.stop_after ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool looks_like_png = ifpng::LooksLikePng(data, size);
    ifpng::PngFacts facts;
    const int32_t read = ifpng::ReadFacts(data, size, facts);
    if (!looks_like_png) FUZZ_CHECK(read == SPI_UNKNOWN_FORMAT);
    if (read != SPI_SUCCESS) return 0;
    FUZZ_CHECK(facts.width > 0 && facts.height > 0);
    if (uint64_t{facts.width} * facts.height > kMaxPixels) return -1;

    Progress progress;
    if (size % 5 == 0) progress.stop_after = 1 + static_cast<int32_t>(size % 3);
    spi::Picture24 picture;
    const int32_t decoded =
        ifpng::Decode(data, size, picture, OnProgress, reinterpret_cast<intptr_t>(&progress));
    FUZZ_CHECK(decoded == SPI_SUCCESS || decoded == SPI_BROKEN_DATA || decoded == SPI_NO_MEMORY ||
               decoded == SPI_ABORTED);
    if (decoded != SPI_SUCCESS) return 0;
    FUZZ_CHECK(picture.Width() == facts.width && picture.Height() == facts.height);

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
    FUZZ_CHECK(bitmap.has_value());
    FUZZ_CHECK(bitmap->width == facts.width && bitmap->height == facts.height);
    return 0;
}
