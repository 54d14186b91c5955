#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr uint64_t kHugePage = 2ull << 20;
// Buffers from this size on are the pixels and search buffers of real pictures.
constexpr uint64_t kLargeBuffer = 8ull << 20;

uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace

ByteBuffer TryAllocate(uint64_t bytes) {
    static const uint64_t limit = PhysicalMemoryBytes();
    if (bytes > limit || bytes > SIZE_MAX - kHugePage) return nullptr;
    if (bytes < kLargeBuffer) return ByteBuffer(static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
    // A fresh image buffer is touched page by page as it fills; on huge pages that costs a few
    // dozen faults instead of thousands.
    const uint64_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
    return ByteBuffer(static_cast<uint8_t*>(memory));
}

}  // namespace platform
