#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace platform {
namespace {

constexpr uint64_t kHugePage = 2ull << 20;
// Buffers from this size on are the pixels and search buffers of real pictures.
constexpr uint64_t kLargeBuffer = kHugePage / 2;
constexpr size_t kKeptBuffers = 2;

#if defined(MADV_POPULATE_WRITE)
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14; older kernels refuse it, which costs nothing
#endif

uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

// The large buffers handed out, and those freed and kept for the next.
class LargeBuffers {
public:
    // Room for every kept buffer and one more, so that giving one back never allocates.
    LargeBuffers() { kept_.reserve(kKeptBuffers + 1); }

    struct Buffer {
        void* memory;
        uint64_t capacity;
    };

    // A kept buffer for `bytes` (the smallest that holds them and is at most twice as large), or null.
    void* Reuse(uint64_t bytes) {
        std::lock_guard lock(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->capacity >= bytes && it->capacity / 2 <= bytes && (best == kept_.end() || it->capacity < best->capacity)) {
                best = it;
            }
        }
        if (best == kept_.end()) return nullptr;
        const Buffer buffer = *best;
        kept_.erase(best);
        live_.push_back(buffer);
        return buffer.memory;
    }
    void HandedOut(Buffer buffer) {
        std::lock_guard lock(mutex_);
        live_.push_back(buffer);
    }
    // False when `memory` is not a large buffer (the caller frees it).
    bool GiveBack(void* memory) {
        void* freed = nullptr;
        {
            std::lock_guard lock(mutex_);
            const auto at = std::find_if(live_.begin(), live_.end(), [&](const Buffer& b) { return b.memory == memory; });
            if (at == live_.end()) return false;
            const Buffer buffer = *at;
            live_.erase(at);
            kept_.push_back(buffer);
            if (kept_.size() > kKeptBuffers) {
                freed = kept_.front().memory;  // the one kept longest
                kept_.erase(kept_.begin());
            }
        }
        std::free(freed);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Buffer> live_;
    std::vector<Buffer> kept_;
};

LargeBuffers& Large() {
    // Never destroyed: buffers may be freed by static objects' destructors at exit.
    static LargeBuffers* const buffers = new LargeBuffers;
    return *buffers;
}

}  // namespace

ByteBuffer TryAllocate(uint64_t bytes) {
    static const uint64_t limit = PhysicalMemoryBytes();
    if (bytes > limit || bytes > SIZE_MAX - kHugePage) return nullptr;
    if (bytes < kLargeBuffer) return ByteBuffer(static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
    if (void* kept = Large().Reuse(bytes)) return ByteBuffer(static_cast<uint8_t*>(kept));
    // A fresh image buffer is touched page by page as it fills; on huge pages that costs a few
    // dozen faults instead of thousands.
    const uint64_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory) return nullptr;
    madvise(memory, rounded, MADV_HUGEPAGE);
    try {
        Large().HandedOut({memory, rounded});
    } catch (const std::bad_alloc&) {
        std::free(memory);
        return nullptr;
    }
    return ByteBuffer(static_cast<uint8_t*>(memory));
}

void FreeBuffer(uint8_t* bytes) {
    if (bytes == nullptr) return;
    if (!Large().GiveBack(bytes)) std::free(bytes);
}

void FillAhead(void* bytes, uint64_t count) {
    // Only the whole pages inside the range: madvise takes nothing else.
    static const uint64_t page = static_cast<uint64_t>(std::max(sysconf(_SC_PAGESIZE), 1L));
    const uint64_t start = reinterpret_cast<uintptr_t>(bytes);
    const uint64_t first = (start + page - 1) / page * page;
    const uint64_t end = (start + count) / page * page;
    if (bytes != nullptr && end > first) madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite);
}

}  // namespace platform
