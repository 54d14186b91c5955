/*
 * Keeps a process-wide table from handle numbers to message sinks behind one mutex. Posting looks
 * a handle up and calls its sink under that lock. MessageQueue is a window whose sink appends to
 * its own deque, which WaitNext and TryNext drain on the owning thread.
 */
#include "platform/window.h"

#include <unordered_map>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    uint64_t next_id = 1;
    std::unordered_map<uint64_t, MessageSink> sinks;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

WindowHandle RegisterWindow(MessageSink sink) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Numbers start at 1, so a default handle (0) tests false and names no window, and a removed
    // number is not given out again.
    const uint64_t id = registry.next_id++;
    registry.sinks.emplace(id, std::move(sink));
    return WindowHandle{id};
}

void UnregisterWindow(WindowHandle window) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.sinks.erase(window.id);
}

bool PostMessage(WindowHandle window, uint32_t message) {
    Registry& registry = TheRegistry();
    // The sink runs under the lock so that a window cannot go away while a post reaches it;
    // sinks only queue, so the lock is held briefly.
    std::lock_guard lock(registry.mutex);
    auto found = registry.sinks.find(window.id);
    if (found == registry.sinks.end()) return false;
    found->second(message);
    return true;
}

// The sink holds `this`; the destructor unregisters under the registry lock, so a post already
// calling it finishes before the queue's members go.
MessageQueue::MessageQueue() : handle_(RegisterWindow([this](uint32_t message) { Push(message); })) {}

MessageQueue::~MessageQueue() { UnregisterWindow(handle_); }

void MessageQueue::Push(uint32_t message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    arrived_.notify_one();
}

std::optional<uint32_t> MessageQueue::WaitNext(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) return std::nullopt;
    const uint32_t message = messages_.front();
    messages_.pop_front();
    return message;
}

// With a zero timeout the predicate is still checked first, so a queued message is returned
// without waiting.
std::optional<uint32_t> MessageQueue::TryNext() { return WaitNext(std::chrono::milliseconds(0)); }

}  // namespace platform
