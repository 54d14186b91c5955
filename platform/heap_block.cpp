/*
 * Wraps the C heap for blocks from malloc: their usable size, their release, and a check of a
 * requested size against physical memory.
 */
#include "platform/heap_block.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

size_t HeapBlockBytes(const void* block) {
    if (!block) return 0;
    return malloc_usable_size(const_cast<void*>(block));
}

void FreeHeapBlock(void* block) { std::free(block); }

bool CouldAllocate(uint64_t bytes) {
    // Computed once: physical pages times page size (2,097,152 × 4096 gives 8 GiB), or PTRDIFF_MAX
    // when sysconf gives no positive values.
    static const uint64_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page_size <= 0) return static_cast<uint64_t>(PTRDIFF_MAX);
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    }();
    return bytes <= limit && bytes <= static_cast<uint64_t>(PTRDIFF_MAX);
}

}  // namespace platform
