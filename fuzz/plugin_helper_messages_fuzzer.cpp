// The messages between the plug-in host and tessavo-plugin-host. Each side parses the other's
// packets: the helper the host's requests, the host the replies of a process that runs somebody
// else's code, and the host then maps a picture's memory file where the reply says its blocks are.
// Input: 8 bytes (little-endian) give the size of that memory file; the rest is one packet, which
// is parsed both as a request and as a reply.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "inputs/susie/helper_protocol.h"

namespace {

using namespace inputs::helper;

bool SameBytes(const std::vector<uint8_t>& encoded, std::span<const uint8_t> packet) {
    return encoded.size() == packet.size() && std::equal(encoded.begin(), encoded.end(), packet.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Bytes input(data, size);
    const uint64_t low = input.U32();
    const uint64_t file_bytes = low | (uint64_t{input.U32()} << 32);
    const std::span<const uint8_t> packet = input.Rest();

    if (const std::optional<Request> request = ParseRequest(packet)) {
        FUZZ_CHECK(request->path.size() <= kMaxPathBytes);
        FUZZ_CHECK(request->path.find('\0') == std::string::npos);
        // A packet is read whole and one way only: written again, it is the same bytes.
        FUZZ_CHECK(SameBytes(EncodeRequest(*request), packet));
    }
    if (const std::optional<Reply> reply = ParseReply(packet)) {
        FUZZ_CHECK(reply->patterns.size() <= kMaxPatternBytes);
        FUZZ_CHECK(reply->loader_error.size() <= kMaxLoaderErrorBytes);
        FUZZ_CHECK(SameBytes(EncodeReply(*reply), packet));
        if (const std::optional<BlockPlacement> placement = PlaceBlocks(*reply, file_bytes)) {
            // Both blocks lie within the file, one after the other.
            FUZZ_CHECK(placement->info_bytes == reply->info_bytes && placement->bits_bytes == reply->bits_bytes);
            FUZZ_CHECK(placement->info_bytes <= file_bytes);
            FUZZ_CHECK(placement->bits_offset >= placement->info_bytes);
            FUZZ_CHECK(placement->bits_offset <= file_bytes);
            FUZZ_CHECK(placement->bits_bytes <= file_bytes - placement->bits_offset);
        }
    }
    return 0;
}
