/*
 * Keeps a libjpeg compressor's output inside a caller's buffer. Once that buffer fills, output
 * goes to a fixed spill area that is reused again and again, so only the length of the overflow is
 * kept. UseMemoryDestination must install the manager before jpeg_start_compress, which calls
 * InitDestination. jpeg_finish_compress calls TermDestination, which sets the length that
 * MemoryDestinationStreamLength reads.
 */
#include "engine/jpeg/memory_destination.h"

namespace engine {
namespace {

constexpr size_t kSpillBytes = 4096;

struct MemoryDestination {
    jpeg_destination_mgr manager;  // first, so the manager pointer is the whole record
    JOCTET* buffer;
    size_t capacity;
    bool spilling;
    uint64_t spilled_bytes;  // bytes sent to the spill area before its current round
    uint64_t stream_length;
    JOCTET spill[kSpillBytes];
};

MemoryDestination* Destination(j_compress_ptr cinfo) {
    return reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void InitDestination(j_compress_ptr cinfo) {
    MemoryDestination* destination = Destination(cinfo);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = destination->capacity;
    destination->spilling = false;
    destination->spilled_bytes = 0;
    destination->stream_length = 0;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    MemoryDestination* destination = Destination(cinfo);
    // Called when free_in_buffer is 0: the caller's buffer, or the spill area, is full.
    if (destination->spilling) destination->spilled_bytes += kSpillBytes;
    // The first call finds the caller's buffer full and counts nothing here, because
    // TermDestination adds the capacity itself. Each later call retires one full round of the
    // spill area.
    destination->spilling = true;
    destination->manager.next_output_byte = destination->spill;
    destination->manager.free_in_buffer = kSpillBytes;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    MemoryDestination* destination = Destination(cinfo);
    // Example with capacity 1000 and a 10000-byte stream: the buffer takes 1000 bytes and two full
    // spill rounds add 8192. The third round leaves 3288 free, so the length is 1000 + 8192 + 808
    // = 10000.
    const size_t free_bytes = destination->manager.free_in_buffer;
    destination->stream_length =
        destination->spilling ? destination->capacity + destination->spilled_bytes + (kSpillBytes - free_bytes)
                              : destination->capacity - free_bytes;
}

}  // namespace

void UseMemoryDestination(j_compress_ptr cinfo, uint8_t* buffer, size_t capacity) {
    // A record allocated earlier is kept, so the same compress object can be pointed at a new
    // buffer. The permanent pool lives as long as the object does.
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    }
    MemoryDestination* destination = Destination(cinfo);
    destination->manager.init_destination = InitDestination;
    destination->manager.empty_output_buffer = EmptyOutputBuffer;
    destination->manager.term_destination = TermDestination;
    destination->buffer = buffer;
    destination->capacity = capacity;
    // These resets repeat InitDestination's, so the length reads 0 until a compression finishes.
    destination->spilling = false;
    destination->spilled_bytes = 0;
    destination->stream_length = 0;
}

uint64_t MemoryDestinationStreamLength(j_compress_ptr cinfo) { return Destination(cinfo)->stream_length; }

}  // namespace engine
