/*
 * Counts a compressed stream's bytes by cycling them through one fixed area: init resets the
 * counters, each filled area adds a round and hands the same area back, and term adds the part of
 * the last area that was used. UseCountingDestination must run before jpeg_start_compress, which
 * calls init.
 */
#include "engine/jpeg/counting_destination.h"

namespace engine {
namespace {

constexpr size_t kAreaBytes = 4096;

struct CountingDestination {
    jpeg_destination_mgr manager;  // first, so the manager pointer is the whole record
    uint64_t full_rounds;          // times the area was filled
    // Zero until TermDestination runs, so it is read only after jpeg_finish_compress.
    uint64_t stream_length;
    JOCTET area[kAreaBytes];
};

CountingDestination* Destination(j_compress_ptr cinfo) { return reinterpret_cast<CountingDestination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
    CountingDestination* destination = Destination(cinfo);
    destination->manager.next_output_byte = destination->area;
    destination->manager.free_in_buffer = kAreaBytes;
    destination->full_rounds = 0;
    destination->stream_length = 0;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    CountingDestination* destination = Destination(cinfo);
    ++destination->full_rounds;
    destination->manager.next_output_byte = destination->area;
    destination->manager.free_in_buffer = kAreaBytes;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    CountingDestination* destination = Destination(cinfo);
    // Example: two full rounds with 1000 bytes still free in the last area give 2 * 4096 + 3096 =
    // 11288.
    destination->stream_length =
        destination->full_rounds * kAreaBytes + (kAreaBytes - destination->manager.free_in_buffer);
}

}  // namespace

void UseCountingDestination(j_compress_ptr cinfo) {
    // Allocated only once per compress object; later calls reuse the record that dest already
    // points to.
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(CountingDestination)));
    }
    CountingDestination* destination = Destination(cinfo);
    destination->manager.init_destination = InitDestination;
    destination->manager.empty_output_buffer = EmptyOutputBuffer;
    destination->manager.term_destination = TermDestination;
    destination->full_rounds = 0;
    destination->stream_length = 0;
}

uint64_t CountedStreamLength(j_compress_ptr cinfo) { return Destination(cinfo)->stream_length; }

}  // namespace engine
