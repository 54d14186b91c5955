#pragma once
// Window handles and posted messages. A window of the program registers a sink and gets a handle;
// PostMessage hands a message number to that sink and returns at once. Sinks must not call into
// the window: the Qt sink posts an event, the queue sink below stores the number for the owning
// thread to pump.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

struct WindowHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

using MessageSink = std::function<void(uint32_t message)>;

WindowHandle RegisterWindow(MessageSink sink);
// After this returns, the sink is never called again; posts to the handle are dropped.
void UnregisterWindow(WindowHandle window);
// Queues a message for the window; false when the handle names no window (the message is dropped).
bool PostMessage(WindowHandle window, uint32_t message);

// A window that is only a thread-safe queue: the command line and the tests pump it.
class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    WindowHandle Handle() const { return handle_; }
    // The next message, waiting at most `timeout` for one.
    std::optional<uint32_t> WaitNext(std::chrono::milliseconds timeout);
    std::optional<uint32_t> TryNext();

private:
    void Push(uint32_t message);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<uint32_t> messages_;
    WindowHandle handle_;
};

}  // namespace platform
