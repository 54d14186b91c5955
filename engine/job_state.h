#pragma once
// The part of a run's job object that the engine reads: the settings, the run records, the stop
// flag, the text in which messages are composed and the codec's handle. The batch pipeline's
// CThreadFunc adds the file, Exif and image-loader helpers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/image_info.h"
#include "engine/run_records.h"

namespace engine {

class JobState {
public:
    JobState(SettingsPair* settings, JobContext* context) : Settings(settings), Context(context) {}
    virtual ~JobState() = default;
    JobState(const JobState&) = delete;
    JobState& operator=(const JobState&) = delete;

    SettingsPair* Settings;
    JobContext* Context;
    std::string Message;
    std::atomic<int32_t> Running{0};
    std::atomic<int32_t> Cancel{0};
    std::atomic<int32_t> CloseAck{0};
    CodecHandle Codec;
    // Sets one of the flags above and wakes a thread waiting in WaitFor, so that the threads
    // notice a stop, the end of the job or the closing of the status dialog at once.
    void SetFlag(std::atomic<int32_t>& flag, int32_t value) {
        {
            std::lock_guard lock(wake_mutex_);
            flag.store(value);
        }
        wake_.notify_all();
    }
    // Waits until `done` holds or `timeout` has passed; true when `done` holds. A flag stored
    // without SetFlag is still seen, at the latest when the timeout ends.
    template <typename Predicate>
    bool WaitFor(std::chrono::milliseconds timeout, Predicate done) {
        std::unique_lock lock(wake_mutex_);
        return wake_.wait_for(lock, timeout, done);
    }

    // Told of every trial of the quality search (quality, stream size) as it ends, on the job
    // thread; for progress read-outs that want every trial. Empty by default.
    std::function<void(int32_t quality, uint64_t size)> TrialObserver;

private:
    std::mutex wake_mutex_;
    std::condition_variable wake_;
};

}  // namespace engine
