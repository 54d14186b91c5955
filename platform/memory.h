#pragma once
// Image-sized buffers that may not be available: allocation failure is an answer, not an exception.

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform {

struct FreeDeleter {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using ByteBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// An uninitialised buffer of `bytes`, or null when it cannot be had. A size beyond the machine's
// physical memory is refused up front: granting it would only end in swapping or the OOM killer.
ByteBuffer TryAllocate(uint64_t bytes);

}  // namespace platform
