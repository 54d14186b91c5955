#pragma once
// The read-outs of a run, as the status dialog shows them: the current input and output, the
// target, the size at quality 100 that the bars are scaled by, the latest trial's size and
// quality. The worker writes them; a front end takes a snapshot whenever it likes.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace pipeline {

// A picture's width and height; 0 x 0 for none.
struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool Empty() const { return width == 0 || height == 0; }
};

struct RunProgress {
    std::string source;
    std::string destination;
    uint64_t target_bytes = 0;        // the target the user asked for (the stream's and the Exif segment's)
    uint64_t exif_bytes = 0;          // of the Exif segment carried into the current output
    uint64_t full_quality_bytes = 0;  // at quality 100, Exif included; 0 until the first measurement
    uint64_t current_bytes = 0;       // the latest published trial's, Exif included
    int32_t quality = 0;              // of the latest published trial
    // The current picture's size and the smaller one it is written at, once it is shrunk to fit
    // (both empty otherwise).
    PictureSize shrunk_from;
    PictureSize shrunk_to;
    // A set under one budget (target_bytes): how many pictures it has and their files' sizes,
    // then, once its count-down has counted, the quality reached and the set's size there.
    bool set = false;
    size_t set_pictures = 0;
    uint64_t set_input_bytes = 0;
    int32_t set_quality = 0;
    uint64_t set_total_bytes = 0;  // 0 until known
};

class ProgressBoard {
public:
    explicit ProgressBoard(RunProgress initial) : progress_(std::move(initial)) {}

    RunProgress Snapshot() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    template <typename Change>
    void Update(Change change) {
        std::lock_guard lock(mutex_);
        change(progress_);
    }

private:
    mutable std::mutex mutex_;
    RunProgress progress_;
};

}  // namespace pipeline
