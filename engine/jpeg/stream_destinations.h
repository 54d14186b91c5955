#pragma once
// libjpeg destinations for trial streams: one that only counts the bytes and gives up once a
// limit is reached, and one that keeps the bytes in a vector. Both need the compress object's
// error manager to be a CollectedError.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <vector>

#include <jpeglib.h>

namespace engine {

// The value setjmp returns at the recovery point when a counting destination reached its limit
// (libjpeg's own errors return 1).
inline constexpr int kLimitReached = 2;

struct CountingDestination {
    jpeg_destination_mgr manager;  // first, so that cinfo->dest is the whole record
    uint64_t limit;
    bool armed;        // whether the limit is watched yet
    uint64_t flushed;  // bytes that went through the buffer before its current round
    size_t offered;    // the part of the buffer handed out in this round
    std::vector<uint8_t>* kept;  // where the bytes are copied to, or null when only counted
    JOCTET buffer[4096];
};

// Counts the stream. Once armed, it jumps to the recovery point with kLimitReached as soon as
// `limit` bytes have been written, so the stream is then known to be at least `limit` long.
// With `kept`, the bytes are also appended there (running out of memory raises libjpeg's
// out-of-memory error); a stream that reaches the limit leaves them incomplete.
void UseCountingDestination(j_compress_ptr cinfo, CountingDestination* destination, uint64_t limit,
                            std::vector<uint8_t>* kept = nullptr);
// Starts watching the limit (jumping at once if it is already reached). Call between libjpeg's
// writes, e.g. from the coefficient controller: the coders pick up the room left at each MCU.
void ArmCountingLimit(j_compress_ptr cinfo, CountingDestination* destination);
// The bytes written so far (the whole stream after jpeg_finish_compress).
uint64_t CountedBytes(const CountingDestination& destination);

struct VectorDestination {
    jpeg_destination_mgr manager;  // first, so that cinfo->dest is the whole record
    std::vector<uint8_t> bytes;    // sized to the stream after jpeg_finish_compress
};

// `expected` sizes the first buffer. Running out of memory raises libjpeg's out-of-memory error.
void UseVectorDestination(j_compress_ptr cinfo, VectorDestination* destination, size_t expected);

}  // namespace engine
