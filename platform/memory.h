#pragma once
// Image-sized buffers that may not be available: allocation failure is an answer, not an exception.

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform {

// Gives a buffer from TryAllocate back (large ones are kept a while for the next, see below).
void FreeBuffer(uint8_t* bytes);

struct FreeDeleter {
    void operator()(uint8_t* bytes) const { FreeBuffer(bytes); }
};
using ByteBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// An uninitialised buffer of `bytes`, or null when it cannot be had. A size beyond the machine's
// physical memory is refused up front: granting it would only end in swapping or the OOM killer.
// Buffers from 1 MiB on are in huge pages; the last two such buffers freed are kept, already in
// memory, and one of them is handed out again for a buffer of at least half its size: a fresh
// buffer costs a page fault and a cleared page every 2 MiB (far more in a virtual machine), which
// a picture's next large buffer (the whole picture after its search, the next picture of a folder)
// then does not pay.
ByteBuffer TryAllocate(uint64_t bytes);

// Asks the system to put a fresh buffer's pages in memory at once, in a few large steps rather
// than a fault at each first write (a hint: nothing changes where it is not supported).
void FillAhead(void* bytes, uint64_t count);

}  // namespace platform
