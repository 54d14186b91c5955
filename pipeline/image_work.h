#pragma once
// What a run does with one image job: a JPEG file (with its size check and Exif carry-over), a
// file that a plug-in reads, or the clipboard's picture; decoded once, searched, written once.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/settings.h"
#include "engine/trial_pool.h"
#include "pipeline/image_job.h"
#include "pipeline/output_rule.h"
#include "pipeline/run_observer.h"
#include "pipeline/run_progress.h"
#include "pipeline/set_search.h"
#include "platform/clipboard.h"

namespace inputs {
class SusiePluginHost;
}

namespace pipeline {

// The services a run is handed by its front end; each may be absent (a command line has no
// clipboard). They must outlive the run.
struct RunServices {
    inputs::SusiePluginHost* plugins = nullptr;
    platform::Clipboard* clipboard = nullptr;
};

// What every image of a run shares; only the progress board and the observer change.
struct ImageWorkContext {
    const engine::OptionSettings& option;
    const engine::AdvOptionSettings& adv;
    const engine::EncoderOptions& encoder;
    uint64_t target_bytes;  // MaxSize in bytes
    const std::string& plugin_patterns;
    // The earlier input whose output this run left in the job's output place, which this one
    // must never replace.
    std::optional<std::string> output_place_taken_by;
    // What the output place held when the run was planned.
    OutputPlace output_place;
    RunServices services;
    RunObserver& observer;
    ProgressBoard& progress;
    std::stop_token stop;
    // Trials of one image's search at once, held further to what memory allows; on the pool's
    // workers when there is one, otherwise each on a thread of its own above 1.
    int32_t trials_at_once = 1;
    engine::TrialPool* pool = nullptr;
    bool full_quality_readout = true;  // RunOptions's
    // What the request asks of outputs (RunRequest's fields of the same names).
    bool keep_file_times = false;
    bool keep_already_small = false;
    // The output is kept here instead of written to the job's destination (the library's jobs in
    // memory): the bytes the file would have held.
    std::vector<uint8_t>* output_bytes = nullptr;
    // A picture of a set under one budget: measured, or written as the set decided, instead of
    // searched on its own; `target_bytes` is then the per-file target (kNoTarget for none).
    SetWork* set = nullptr;
};

// The per-file target of a set without one.
inline constexpr uint64_t kNoTarget = std::numeric_limits<uint64_t>::max();

ImageOutcome ProcessImage(const ImageJob& job, size_t index, ImageWorkContext& context);

}  // namespace pipeline
