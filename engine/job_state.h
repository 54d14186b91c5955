#pragma once
// The part of a run's job object that the engine reads: the settings, the run records, the stop
// flag, the text in which messages are composed and the codec's handle. The batch pipeline's
// CThreadFunc adds the file, Exif and image-loader helpers.

#include <atomic>
#include <cstdint>
#include <functional>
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
    // Told of every trial of the quality search (quality, stream size) as it ends, on the job
    // thread; for progress read-outs that want every trial. Empty by default.
    std::function<void(int32_t quality, uint64_t size)> TrialObserver;
};

}  // namespace engine
