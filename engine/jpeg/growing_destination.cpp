#include "engine/jpeg/growing_destination.h"

#include <jerror.h>

namespace engine {
namespace {

constexpr size_t kFirstCapacity = 64 * 1024;

struct GrowingDestination {
    jpeg_destination_mgr manager;  // first, so the manager pointer is the whole record
    GrowingBuffer* buffer;
};

GrowingDestination* Destination(j_compress_ptr cinfo) { return reinterpret_cast<GrowingDestination*>(cinfo->dest); }

// Grows to `capacity`, keeping what was written; raises libjpeg's out-of-memory error on failure
// (the old buffer stays the owner's).
void Grow(j_compress_ptr cinfo, size_t capacity) {
    GrowingBuffer* buffer = Destination(cinfo)->buffer;
    auto* grown = static_cast<unsigned char*>(std::realloc(buffer->data, capacity));
    if (grown == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    buffer->data = grown;
    const size_t used = buffer->capacity;  // full: everything before it is written
    buffer->capacity = capacity;
    Destination(cinfo)->manager.next_output_byte = grown + used;
    Destination(cinfo)->manager.free_in_buffer = capacity - used;
}

void InitDestination(j_compress_ptr cinfo) {
    GrowingBuffer* buffer = Destination(cinfo)->buffer;
    buffer->length = 0;
    if (buffer->capacity == 0) {
        Grow(cinfo, kFirstCapacity);
    } else {
        Destination(cinfo)->manager.next_output_byte = buffer->data;
        Destination(cinfo)->manager.free_in_buffer = buffer->capacity;
    }
}

// Called when the buffer is full: everything up to its capacity has been written.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    const size_t capacity = Destination(cinfo)->buffer->capacity;
    if (capacity > static_cast<size_t>(-1) / 2) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 11);
    Grow(cinfo, capacity * 2);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    GrowingDestination* destination = Destination(cinfo);
    destination->buffer->length = destination->buffer->capacity - destination->manager.free_in_buffer;
}

}  // namespace

void UseGrowingDestination(j_compress_ptr cinfo, GrowingBuffer* buffer) {
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(GrowingDestination)));
    }
    GrowingDestination* destination = Destination(cinfo);
    destination->manager.init_destination = InitDestination;
    destination->manager.empty_output_buffer = EmptyOutputBuffer;
    destination->manager.term_destination = TermDestination;
    destination->buffer = buffer;
}

}  // namespace engine
