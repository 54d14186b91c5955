#include "platform/memory.h"

#include <unistd.h>

#include <new>

namespace platform {
namespace {

uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace

ByteBuffer TryAllocate(uint64_t bytes) {
    static const uint64_t limit = PhysicalMemoryBytes();
    if (bytes > limit || bytes > SIZE_MAX) return nullptr;
    return ByteBuffer(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
}

}  // namespace platform
