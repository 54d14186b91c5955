/*
 * Checks that numbers posted through a queue's handle from another thread arrive in posting order
 * with none left over, and that posting to a handle whose queue is destroyed, or to a default one,
 * reports failure.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/window.h"

namespace {

using namespace std::chrono_literals;

TEST(PostedMessages, ArriveInOrderFromAnotherThread) {
    platform::MessageQueue queue;
    std::thread poster([handle = queue.Handle()] {
        for (uint32_t m = 1; m <= 100; ++m) ASSERT_TRUE(platform::PostMessage(handle, 33000 + m));
    });
    std::vector<uint32_t> received;
    while (received.size() < 100) {
        // The bounded wait turns a lost message into a failed assertion rather than a hung test.
        const auto message = queue.WaitNext(5s);
        ASSERT_TRUE(message.has_value());
        received.push_back(*message);
    }
    poster.join();
    for (uint32_t m = 1; m <= 100; ++m) EXPECT_EQ(received[m - 1], 33000 + m);
    EXPECT_FALSE(queue.TryNext().has_value());
}

TEST(PostedMessages, AHandleWhoseWindowIsGoneIsIgnored) {
    platform::WindowHandle stale;
    {
        platform::MessageQueue queue;
        stale = queue.Handle();
        EXPECT_TRUE(static_cast<bool>(stale));
    }
    EXPECT_FALSE(platform::PostMessage(stale, 33768));
    EXPECT_FALSE(platform::PostMessage(platform::WindowHandle{}, 33768));
}

}  // namespace
