#pragma once
// A value that one thread writes while another reads it, without a lock and without tearing.
// Unlike std::atomic it can be copied, so the records that hold one stay plain values.

#include <atomic>

namespace engine {

template <typename T>
class AtomicValue {
public:
    AtomicValue() : value_(T{}) {}
    AtomicValue(T value) : value_(value) {}  // NOLINT: converts like the plain value it stands for
    AtomicValue(const AtomicValue& other) : value_(other.Load()) {}
    AtomicValue& operator=(const AtomicValue& other) {
        Store(other.Load());
        return *this;
    }
    AtomicValue& operator=(T value) {
        Store(value);
        return *this;
    }
    operator T() const { return Load(); }  // NOLINT

    T Load() const { return value_.load(std::memory_order_acquire); }
    void Store(T value) { value_.store(value, std::memory_order_release); }

private:
    std::atomic<T> value_;
};

}  // namespace engine
