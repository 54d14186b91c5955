#pragma once
// The search for the highest JPEG quality whose stream stays under the target size. It counts
// down: trials at 100 and 0, optionally coarse steps down from 100, optionally one at the lowest
// allowed quality, then one quality at a time from where the coarse pass last missed. The trials
// are a parameter, so that the real encoder and a test's size curve go through the same search.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/settings.h"

namespace engine {

struct SearchPlan {
    uint64_t target_bytes = 0;  // a stream fits when it is smaller than this
    bool coarse_pass = true;
    int32_t coarse_step = 25;   // held to at least 1, so the coarse pass always ends
    bool floor_enabled = false;
    int32_t floor_quality = 0;  // the lowest quality allowed when the floor is enabled
};

// FindOptimizeQuality, FindOptimizeQualityInterval, EnableLowestQuality and LowestQuality.
SearchPlan SearchPlanFromSettings(const OptionSettings& option, uint64_t target_bytes);

struct TrialSize {
    bool ok = false;
    uint64_t size = 0;
    std::string error;  // libjpeg's message of a failed trial
};

struct TrialStream {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string error;
};

// The trials of one picture. Measure shares no mutable state between calls, so several
// qualities may be measured side by side.
class QualityTrials {
public:
    virtual ~QualityTrials() = default;
    virtual TrialSize Measure(int32_t quality) const = 0;
    // The stream that Measure measures, whole: what is written.
    virtual TrialStream Encode(int32_t quality) const = 0;
};

// Told of every trial as it ends, in the order of the count-down.
struct TrialReport {
    int32_t quality = 0;
    // The size the search goes on with: this trial's, or the previous one's when this trial
    // failed (0 before the first).
    uint64_t size = 0;
    bool full_quality = false;  // the first trial, at 100: the size that the read-outs scale by
    bool published = false;     // the read-outs show it (every trial but the first and the coarse pass)
    std::string error;          // libjpeg's message when this trial failed
};

enum class SearchStatus {
    Fits,               // the stream at `quality` is smaller than the target
    OverTargetAtFloor,  // the count-down reached the lowest allowed quality without a fit; that
                        // quality's stream is given anyway
    Unreachable,        // even quality 0 is too large; no stream
    Stopped,            // a stop was asked for during the count-down; no stream
    Failed,             // the stream to write could not be made (libjpeg's message in `error`)
};

struct SearchResult {
    SearchStatus status = SearchStatus::Failed;
    int32_t quality = 0;          // of the stream, or of the last trial
    uint64_t size = 0;            // of the last trial
    std::vector<uint8_t> stream;  // Fits and OverTargetAtFloor
    std::string error;
};

using TrialListener = std::function<void(const TrialReport&)>;

// A size equal to the target does not fit. A failed trial keeps the previous size, so a picture
// that libjpeg refuses at every quality goes on to the final stream, whose failure is the result.
// A stop is honoured after each trial of the one-by-one count-down, and before the final stream.
SearchResult SearchQuality(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
                           std::stop_token stop = {});

}  // namespace engine
