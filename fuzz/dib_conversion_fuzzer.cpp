// The host's conversion of the two blocks a plug-in's GetPicture hands over. A plug-in is code
// of somebody else's: both blocks and the sizes they really have are outside input.
// Input: two bytes (little-endian) give the info block's size, then the info block, then the
// bits block; each block is copied into an allocation of exactly its size, so that a read past
// either is caught.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "inputs/susie/dib_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Bytes input(data, size);
    const size_t info_bytes = input.U16();
    const std::span<const uint8_t> info_part = input.Take(info_bytes);
    const std::span<const uint8_t> bits_part = input.Rest();
    const std::vector<uint8_t> info(info_part.begin(), info_part.end());
    const std::vector<uint8_t> bits(bits_part.begin(), bits_part.end());

    const auto bitmap = inputs::DibToDisplayBitmap(info.empty() ? nullptr : info.data(), info.size(),
                                                   bits.empty() ? nullptr : bits.data(), bits.size());
    if (!bitmap) return 0;
    FUZZ_CHECK(bitmap->width > 0 && bitmap->height > 0);
    FUZZ_CHECK(bitmap->bits_per_pixel == inputs::kDisplayBitsPerPixel);
    FUZZ_CHECK(bitmap->rows.size() == bitmap->RowBytes() * bitmap->height);
    // The rows came from the bits block, so the picture cannot hold more pixels than the block has
    // bits.
    FUZZ_CHECK(uint64_t{bitmap->width} * bitmap->height <= uint64_t{bits.size()} * 8);
    return 0;
}
