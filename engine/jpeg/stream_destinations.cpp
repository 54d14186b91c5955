/*
 * Implements the two libjpeg destination managers declared alongside. The counting one reuses a
 * single 4096-byte buffer: each full round adds its offered size to flushed, so CountedBytes is
 * flushed plus what the current round has used. Once armed, it never offers more room than the
 * limit leaves, so libjpeg asking for room again means the limit is reached, and it longjmps with
 * kLimitReached to the CollectedError recovery point. The vector one writes straight into its
 * vector, doubling it whenever it fills and trimming it to the written size at the end. Failed
 * allocations become libjpeg's out-of-memory error instead of exceptions crossing libjpeg.
 */
#include "engine/jpeg/stream_destinations.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <jerror.h>

#include "engine/jpeg/collected_error.h"

namespace engine {
namespace {

CountingDestination* Counting(j_compress_ptr cinfo) { return reinterpret_cast<CountingDestination*>(cinfo->dest); }
VectorDestination* Vector(j_compress_ptr cinfo) { return reinterpret_cast<VectorDestination*>(cinfo->dest); }

[[noreturn]] void JumpAtLimit(j_compress_ptr cinfo) {
    // The jump returns to the setjmp of whoever called into libjpeg, so nothing after the call
    // that reached the limit runs.
    std::longjmp(reinterpret_cast<CollectedError*>(cinfo->err)->recovery, kLimitReached);
}

// Once armed, never more room than the limit leaves, so that the limit is noticed the moment
// it is reached.
void OfferCountingBuffer(CountingDestination* destination) {
    size_t room = sizeof destination->buffer;
    // E.g. limit 10000 with 8192 flushed offers 1808 bytes. The jumps in EmptyCounting and
    // ArmCountingLimit keep flushed below the limit while armed, so the room is at least 1.
    if (destination->armed) room = static_cast<size_t>(std::min<uint64_t>(room, destination->limit - destination->flushed));
    destination->offered = room;
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = room;
}

void InitCounting(j_compress_ptr cinfo) {
    // Reset on every init, so a destination reused for another stream counts from zero.
    Counting(cinfo)->flushed = 0;
    OfferCountingBuffer(Counting(cinfo));
}

// Kept apart so that no exception and no object with a destructor is near the error jump.
bool KeepBytes(std::vector<uint8_t>* kept, const JOCTET* bytes, size_t count) noexcept {
    try {
        kept->insert(kept->end(), bytes, bytes + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

boolean EmptyCounting(j_compress_ptr cinfo) {
    // libjpeg calls this when all the room offered is used, without updating next_output_byte.
    CountingDestination* destination = Counting(cinfo);
    // offered rather than the buffer size, because an armed round can be shorter than the buffer.
    destination->flushed += destination->offered;
    // Checked before the bytes are kept, so the round that reaches the limit is not copied.
    if (destination->armed && destination->flushed >= destination->limit) JumpAtLimit(cinfo);
    if (destination->kept && !KeepBytes(destination->kept, destination->buffer, destination->offered)) {
        RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    }
    OfferCountingBuffer(destination);
    return TRUE;
}

void TermCounting(j_compress_ptr cinfo) {
    CountingDestination* destination = Counting(cinfo);
    // Only the used part of the last round is kept; flushed need not change, as CountedBytes adds
    // this part itself.
    const size_t used = static_cast<size_t>(destination->manager.next_output_byte - destination->buffer);
    if (destination->kept && !KeepBytes(destination->kept, destination->buffer, used)) {
        RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    }
}

void InitVector(j_compress_ptr cinfo) {
    VectorDestination* destination = Vector(cinfo);
    destination->manager.next_output_byte = destination->bytes.data();
    destination->manager.free_in_buffer = destination->bytes.size();
}

// Kept apart so that no exception and no object with a destructor is near the error jump.
bool GrowVector(VectorDestination* destination) noexcept {
    try {
        const size_t used = destination->bytes.size();
        // Doubles the size, at least 4096 bytes: 4096 becomes 8192, and an empty vector becomes
        // 4096.
        destination->bytes.resize(std::max<size_t>(used * 2, 4096));
        destination->manager.next_output_byte = destination->bytes.data() + used;
        destination->manager.free_in_buffer = destination->bytes.size() - used;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

boolean EmptyVector(j_compress_ptr cinfo) {
    // libjpeg calls this with the buffer full, so its whole size is used.
    if (!GrowVector(Vector(cinfo))) RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    return TRUE;
}

void TermVector(j_compress_ptr cinfo) {
    VectorDestination* destination = Vector(cinfo);
    // free_in_buffer is the unwritten tail, so dropping it leaves exactly the stream.
    destination->bytes.resize(destination->bytes.size() - destination->manager.free_in_buffer);
}

}  // namespace

void UseCountingDestination(j_compress_ptr cinfo, CountingDestination* destination, uint64_t limit,
                            std::vector<uint8_t>* kept) {
    destination->kept = kept;
    destination->manager.init_destination = InitCounting;
    destination->manager.empty_output_buffer = EmptyCounting;
    destination->manager.term_destination = TermCounting;
    // A limit of 0 becomes 1, so an armed round before any byte is written still offers room.
    destination->limit = std::max<uint64_t>(limit, 1);
    destination->armed = false;
    destination->flushed = 0;
    destination->offered = 0;
    cinfo->dest = &destination->manager;
}

void ArmCountingLimit(j_compress_ptr cinfo, CountingDestination* destination) {
    destination->armed = true;
    const uint64_t count = CountedBytes(*destination);
    if (count >= destination->limit) JumpAtLimit(cinfo);
    // The current round was handed out with the whole buffer; arming cuts its remaining room to
    // what the limit leaves and sets offered to used plus that room, so the next EmptyCounting
    // adds exactly this round. E.g. 1000 used, 3096 free and 500 left before the limit give 500
    // free and 1500 offered.
    const size_t used = static_cast<size_t>(destination->manager.next_output_byte - destination->buffer);
    const size_t room = static_cast<size_t>(std::min<uint64_t>(destination->manager.free_in_buffer, destination->limit - count));
    destination->offered = used + room;
    destination->manager.free_in_buffer = room;
}

uint64_t CountedBytes(const CountingDestination& destination) {
    return destination.flushed + static_cast<uint64_t>(destination.manager.next_output_byte - destination.buffer);
}

void UseVectorDestination(j_compress_ptr cinfo, VectorDestination* destination, size_t expected) {
    destination->manager.init_destination = InitVector;
    destination->manager.empty_output_buffer = EmptyVector;
    destination->manager.term_destination = TermVector;
    // The size is set here, outside libjpeg, where running out of memory can still throw.
    destination->bytes.assign(std::max<size_t>(expected, 4096), 0);
    cinfo->dest = &destination->manager;
}

}  // namespace engine
