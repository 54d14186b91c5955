#pragma once
// What an engine step gives back: its value, or the report of why there is none. A stop is such a
// report too (Reason::stopped), so that a caller tells it apart from a failure by its reason.

#include <optional>
#include <utility>

#include "engine/report.h"

namespace engine {

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Report failure) : failure_(std::move(failure)) {}

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Why there is no value; Reason::none when there is one.
    const Report& failure() const { return failure_; }

private:
    std::optional<T> value_;
    Report failure_;
};

}  // namespace engine
