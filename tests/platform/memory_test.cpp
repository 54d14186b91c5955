// Image buffers: large ones freed are kept and handed out again for the next of a like size, at
// most two of them; small ones, and sizes no machine has, are never kept.

#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(Memory, ALargeBufferFreedServesTheNextOfALikeSize) {
    uint8_t* first = nullptr;
    {
        platform::ByteBuffer buffer = platform::TryAllocate(12 * kMiB);
        ASSERT_TRUE(buffer);
        std::memset(buffer.get(), 0x5A, 12 * kMiB);  // every byte of it can be written
        first = buffer.get();
    }
    // Slightly smaller, as the whole picture after its search buffers is: the same memory.
    platform::ByteBuffer again = platform::TryAllocate(11 * kMiB);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), first);
    // Held now: a second one is new memory.
    platform::ByteBuffer other = platform::TryAllocate(11 * kMiB);
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), first);
}

TEST(Memory, AKeptBufferMoreThanTwiceTheSizeAskedForIsNotHandedOut) {
    uint8_t* large = nullptr;
    {
        platform::ByteBuffer buffer = platform::TryAllocate(40 * kMiB);
        ASSERT_TRUE(buffer);
        large = buffer.get();
    }
    platform::ByteBuffer small = platform::TryAllocate(4 * kMiB);
    ASSERT_TRUE(small);
    EXPECT_NE(small.get(), large);
    platform::ByteBuffer fitting = platform::TryAllocate(30 * kMiB);
    EXPECT_EQ(fitting.get(), large);
}

TEST(Memory, OnlyTheLastTwoFreedAreKept) {
    uint8_t* freed[3] = {};
    {
        platform::ByteBuffer a = platform::TryAllocate(8 * kMiB);
        platform::ByteBuffer b = platform::TryAllocate(8 * kMiB);
        platform::ByteBuffer c = platform::TryAllocate(8 * kMiB);
        ASSERT_TRUE(a && b && c);
        freed[0] = a.get(), freed[1] = b.get(), freed[2] = c.get();
    }  // freed c, b, a: a and b are kept, c (freed first) is let go
    platform::ByteBuffer x = platform::TryAllocate(8 * kMiB);
    platform::ByteBuffer y = platform::TryAllocate(8 * kMiB);
    ASSERT_TRUE(x && y);
    EXPECT_TRUE((x.get() == freed[0] && y.get() == freed[1]) || (x.get() == freed[1] && y.get() == freed[0]));
}

TEST(Memory, SmallBuffersAndImpossibleSizes) {
    platform::ByteBuffer none = platform::TryAllocate(0);
    EXPECT_TRUE(none);  // an empty buffer is still a buffer to free
    platform::ByteBuffer small = platform::TryAllocate(4096);
    ASSERT_TRUE(small);
    std::memset(small.get(), 1, 4096);
    EXPECT_FALSE(platform::TryAllocate(UINT64_MAX));
    EXPECT_FALSE(platform::TryAllocate(uint64_t{1} << 62));
}

}  // namespace
