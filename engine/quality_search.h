#pragma once
// The search for the highest JPEG quality whose stream stays under the target size. It counts
// down: trials at 100 and 0, optionally coarse steps down from 100, optionally one at the lowest
// allowed quality, then one quality at a time from where the coarse pass last missed. The trials
// are a parameter, so that the real encoder and a test's size curve go through the same search.
//
// No quality is tried twice: a quality the count-down comes back to reuses its first trial. With
// parallel_trials above 1 the count-down's next trials run side by side on threads of their own,
// each assuming that the trials before it go on with the count-down; their results are taken in
// count-down order, so result, reports and stream are those of the one-at-a-time search. With a
// pool, the pool's workers run them instead, beside the trials of other searches.

#include <cstdint>
#include <functional>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/trial_pool.h"

namespace engine {

struct SearchPlan {
    uint64_t target_bytes = 0;  // a stream fits when it is smaller than this
    bool coarse_pass = true;
    int32_t coarse_step = 25;   // held to at least 1, so the coarse pass always ends
    bool floor_enabled = false;
    int32_t floor_quality = 0;  // the lowest quality allowed when the floor is enabled
    // Trials at once: above 1, each on a thread of its own while the caller's thread takes their
    // results in order; otherwise one after the other on the caller's thread.
    int32_t parallel_trials = 1;
    // The run's shared workers, when it has them: they run this search's trials (at most
    // parallel_trials of them at once), and the caller's thread lends them its core while it waits.
    TrialPool* pool = nullptr;
    // The trial at 100 is measured whole, not only up to the target, for read-outs that are
    // scaled by its size. Without them it stops at the target as the others do.
    bool full_quality_whole = true;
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

inline constexpr uint64_t kUnlimitedTrial = std::numeric_limits<uint64_t>::max();

// How the search wants one trial run.
struct TrialAsk {
    // From this size on the stream does not fit: the trial may stop there and report at_least.
    uint64_t limit = kUnlimitedTrial;
    // The stream is wanted whole when it ends below the limit (it may become the result).
    bool keep_stream = false;
    // The sizes measured so far put this quality's stream below the limit. Only a guess, for
    // the trial to choose how to run (code at once rather than first prove that it cannot fit);
    // what it reports does not depend on it.
    bool likely_fits = false;
    // Asked to stop: the trial may end at once, abandoned.
    std::stop_token stop;
};

struct TrialResult {
    bool ok = false;
    // Exact below the limit; with at_least the bytes counted when the trial stopped at the limit.
    uint64_t size = 0;
    bool at_least = false;
    bool abandoned = false;  // ended by the stop: neither size nor error
    // With at_least, the size the whole stream is expected to have (from the share of the
    // picture done when the trial stopped); 0 when not known. Only for guesses.
    uint64_t expected_size = 0;
    bool has_stream = false;
    std::vector<uint8_t> stream;
    std::string error;
};

// The trials of one picture. Measure, Encode and Try share no mutable state between calls, so
// several qualities may be tried side by side.
class QualityTrials {
public:
    virtual ~QualityTrials() = default;
    virtual TrialSize Measure(int32_t quality) const = 0;
    // The stream that Measure measures, whole: what is written.
    virtual TrialStream Encode(int32_t quality) const = 0;
    // A trial as the search runs it. By default the exact size from Measure and no stream, which
    // Encode then makes for the result.
    virtual TrialResult Try(int32_t quality, const TrialAsk& ask) const;
};

// Told of every trial as it ends, in the order of the count-down, on the caller's thread.
struct TrialReport {
    int32_t quality = 0;
    // The size the search goes on with: this trial's, or the previous one's when this trial
    // failed (0 before the first). A trial that stopped at the target shows the bytes it had
    // counted by then.
    uint64_t size = 0;
    bool full_quality = false;  // the first trial, at 100: the size that the read-outs scale by
    bool published = false;     // the read-outs show it (every trial but the first and the coarse pass)
    std::string error;          // libjpeg's message when this trial failed
    // The size is only what was counted before the trial passed the target, not the stream's.
    bool over_target = false;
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
// A stop is honoured after each trial of the one-by-one count-down, and before the final stream;
// it also abandons the trials in progress (those that look at TrialAsk::stop), which ends the
// search at once, and no trial is started ahead any more. The trials at 100 and 0 are measured
// whole (the read-outs and the unreachable message show their sizes); the others stop at the
// target, and those that may become the result keep their stream.
SearchResult SearchQuality(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
                           std::stop_token stop = {});

}  // namespace engine
