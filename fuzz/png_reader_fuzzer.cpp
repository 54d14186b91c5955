// The PNG plug-in through its entry points, as the host drives it (fuzz/plugin_entry_points.h).
// Every chunk's CRC is made right first: libpng refuses a chunk whose CRC does not match, so
// without this almost no changed input would get past the first chunk the fuzzer touched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/plugin_entry_points.h"

namespace {

// The reader allows 2^28 pixels; zlib makes such a picture out of a few kilobytes, which would
// take seconds an input. A smaller picture covers the same code.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

constexpr size_t kSignatureBytes = 8;

// PNG's CRC-32 (ISO 3309, reflected 0xEDB88320).
uint32_t Crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Each whole chunk after the signature gets the CRC of its type and data.
void FixChunkCrcs(std::vector<uint8_t>& bytes) {
    size_t at = kSignatureBytes;
    while (bytes.size() - at >= 12) {
        const uint64_t length = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) |
                                (uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length > bytes.size() - at - 12) return;
        const size_t crc_at = at + 8 + static_cast<size_t>(length);
        const uint32_t crc = Crc32(bytes.data() + at + 4, 4 + static_cast<size_t>(length));
        for (int i = 0; i < 4; ++i) bytes[crc_at + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at = crc_at + 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() > kSignatureBytes) FixChunkCrcs(bytes);
    fuzzsupport::DrivePlugin(bytes.data(), bytes.size(), kMaxPixels);
    return 0;
}
