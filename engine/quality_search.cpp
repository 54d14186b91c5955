#include "engine/quality_search.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace engine {
namespace {

// The places a trial has in the count-down; they decide how it is run and what is shown of it.
enum class TrialKind { FullQuality, Lowest, Coarse, Floor, Fine };

// How far below the count-down's next trial a trial where the sizes put its end may begin.
constexpr int32_t kEndAhead = 3;

bool Published(TrialKind kind) { return kind == TrialKind::Lowest || kind == TrialKind::Floor || kind == TrialKind::Fine; }

TrialAsk AskFor(TrialKind kind, const SearchPlan& plan, std::stop_token stop, bool likely_fits) {
    TrialAsk ask;
    ask.stop = std::move(stop);
    // 100 scales the read-outs and 0 tells how close an unreachable target came: both whole.
    if (kind == TrialKind::FullQuality || kind == TrialKind::Lowest) return ask;
    ask.limit = plan.target_bytes;
    ask.keep_stream = kind == TrialKind::Floor || kind == TrialKind::Fine;
    ask.likely_fits = likely_fits;
    return ask;
}

// Where a quality lies on libjpeg's scaling of its tables: the logarithm of the percentage they
// are scaled by (qualities outside 1 to 100 act as their nearest end).
double ScalePosition(int32_t quality) {
    const int32_t q = std::clamp<int32_t>(quality, 1, 100);
    const double percent = q < 50 ? 5000.0 / q : 200.0 - 2.0 * q;
    return std::log(std::max(percent, 1.0));
}

// The size a trial's result tells of its whole stream, for guesses; 0 for none.
uint64_t KnownSize(const TrialResult& result) {
    if (!result.ok || result.abandoned) return 0;
    return result.at_least && result.expected_size != 0 ? result.expected_size : result.size;
}

enum class Ending { Unreachable, Finish, Stopped, Halted };

struct WalkEnd {
    Ending ending;
    SearchStatus status = SearchStatus::Failed;  // of a Finish
    int32_t quality = 0;
};

// The count-down's decisions, once for the search and once for every look ahead. `trial(q, kind)`
// runs or looks up a trial, updates `size` and returns false when the walk must end at once (an
// abandoned trial, or a look ahead that has found what it looked for).
template <typename TrialFn, typename StopFn>
WalkEnd Walk(const SearchPlan& plan, const uint64_t& size, TrialFn&& trial, StopFn&& stopped) {
    const auto fits = [&] { return size < plan.target_bytes; };
    if (!trial(100, TrialKind::FullQuality)) return {Ending::Halted, {}, 100};
    if (!trial(0, TrialKind::Lowest)) return {Ending::Halted, {}, 0};
    if (!fits()) return {Ending::Unreachable, SearchStatus::Unreachable, 0};

    int32_t start = 100;
    if (plan.coarse_pass) {
        // Quality 0 fitted above, and anything at or below 0 acts as 1, so this ends.
        const int32_t step = std::max<int32_t>(plan.coarse_step, 1);
        int32_t q = 100;
        for (;; q -= step) {
            if (!trial(q, TrialKind::Coarse)) return {Ending::Halted, {}, q};
            if (fits()) break;
        }
        start = std::min<int32_t>(q + step, 100);
    }

    int32_t lowest = 0;
    if (plan.floor_enabled) {
        lowest = plan.floor_quality;
        if (!trial(lowest, TrialKind::Floor)) return {Ending::Halted, {}, lowest};
        if (!fits()) return {Ending::Finish, SearchStatus::OverTargetAtFloor, lowest};
    }

    int32_t q = plan.coarse_pass ? start : 100;
    for (;; --q) {
        if (!trial(q, TrialKind::Fine)) return {Ending::Halted, {}, q};
        if (fits() || stopped() || q <= lowest) break;
    }
    if (stopped()) return {Ending::Stopped, SearchStatus::Stopped, q};
    // The count-down can end on the floor without a fit when a quality above the floor is larger
    // than the floor's own size (the size is nearly, not strictly, monotone in the quality).
    return {Ending::Finish, fits() ? SearchStatus::Fits : SearchStatus::OverTargetAtFloor, q};
}

class CountDown {
public:
    CountDown(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
              std::stop_token stop)
        : trials_(trials), plan_(plan), listener_(listener), stop_(std::move(stop)) {}

    SearchResult Run();

private:
    enum class State { Waiting, Running, Done };
    struct Slot {
        TrialKind kind;
        State state = State::Waiting;
        TrialResult result;
    };

    // The count-down's own trial: taken from the board, run here when no helper has begun it.
    bool Trial(int32_t quality, TrialKind kind);
    SearchResult Finish(SearchStatus status, int32_t quality);

    // Helpers: the next trial the count-down would ask for, assuming that every trial not yet
    // done lets it go on (0 and the floor fit, the others do not); or, while the count-down
    // waits on a trial already running, the one where the sizes measured so far put its end.
    // Called with the lock held, as are the guesses below.
    Slot* NextAhead(int32_t* quality);
    // The size of `quality`'s stream as the trials done put it: between the nearest qualities
    // measured above and below, straight in the logarithms of size and of table scale (near
    // enough for photographs); none without a measure on both sides.
    std::optional<double> PredictedSize(int32_t quality) const;
    bool LikelyFits(int32_t quality) const;
    // The highest quality from `from` down to `lowest` that is likely to fit, when no trial has
    // begun there and no trial done in between ends the count-down first.
    std::optional<int32_t> PredictedEnd(int32_t from, int32_t lowest) const;
    void Help();
    void RunSlot(int32_t quality, Slot& slot, std::unique_lock<std::mutex>& lock);

    const QualityTrials& trials_;
    const SearchPlan& plan_;
    const TrialListener& listener_;
    std::stop_token stop_;
    uint64_t size_ = 0;
    bool over_target_ = false;  // size_ is what a trial counted before it passed the target

    // Ends every trial at a stop, and the trials still running ahead when the search is over.
    std::stop_source abandon_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int32_t, Slot> board_;
    bool over_ = false;
};

bool CountDown::Trial(int32_t quality, TrialKind kind) {
    std::unique_lock lock(mutex_);
    Slot& slot = board_.try_emplace(quality, Slot{kind, State::Waiting, {}}).first->second;
    if (slot.state == State::Waiting) {
        // Side by side, the helpers take it (it is the first trial their look ahead finds); once
        // they have ended at a stop, or when there are none, it is run here.
        if (plan_.parallel_trials <= 1 || abandon_.stop_requested()) {
            RunSlot(quality, slot, lock);
        } else {
            changed_.notify_all();
        }
    }
    changed_.wait(lock, [&] {
        if (slot.state == State::Waiting && abandon_.stop_requested()) RunSlot(quality, slot, lock);
        return slot.state == State::Done;
    });
    const TrialResult& result = slot.result;
    if (result.abandoned) return false;
    if (result.ok) {
        size_ = result.size;
        over_target_ = result.at_least;
    }
    const TrialReport report{quality, size_, kind == TrialKind::FullQuality, Published(kind), result.error,
                             over_target_};
    lock.unlock();
    if (listener_) listener_(report);
    return true;
}

void CountDown::RunSlot(int32_t quality, Slot& slot, std::unique_lock<std::mutex>& lock) {
    slot.state = State::Running;
    const TrialAsk ask = AskFor(slot.kind, plan_, abandon_.get_token(), LikelyFits(quality));
    lock.unlock();
    TrialResult result = trials_.Try(quality, ask);
    lock.lock();
    slot.result = std::move(result);
    slot.state = State::Done;
    changed_.notify_all();
}

CountDown::Slot* CountDown::NextAhead(int32_t* quality) {
    uint64_t size = 0;
    Slot* next = nullptr;
    TrialKind next_kind = TrialKind::Fine;
    bool served = false;  // the count-down waits on a trial that is running
    Walk(
        plan_, size,
        [&](int32_t q, TrialKind kind) {
            const auto at = board_.find(q);
            if (at == board_.end() || at->second.state == State::Waiting) {
                *quality = q;
                next = at == board_.end() ? &board_.try_emplace(q, Slot{kind, State::Waiting, {}}).first->second : &at->second;
                next_kind = kind;
                return false;
            }
            const Slot& slot = at->second;
            if (slot.state == State::Done) {
                if (slot.result.abandoned) return false;
                if (slot.result.ok) size = slot.result.size;
            } else {
                served = true;
                const bool goes_on_by_fitting = kind == TrialKind::Lowest || kind == TrialKind::Floor;
                size = goes_on_by_fitting ? 0 : plan_.target_bytes;
            }
            return true;
        },
        [] { return false; });
    if (next != nullptr && served && next_kind == TrialKind::Fine) {
        // The stream most likely written is begun early, beside the trials above it, and no trial
        // below the end is begun for nothing. Only a few qualities ahead: from further away the
        // guess is too rough, and a wrong one codes a whole stream for nothing.
        const int32_t lowest = std::max(plan_.floor_enabled ? plan_.floor_quality : 0, *quality - kEndAhead);
        if (const std::optional<int32_t> end = PredictedEnd(*quality, lowest)) {
            *quality = *end;
            return &board_.try_emplace(*end, Slot{TrialKind::Fine, State::Waiting, {}}).first->second;
        }
    }
    return next;
}

std::optional<double> CountDown::PredictedSize(int32_t quality) const {
    int32_t above = 0, below = 0;
    uint64_t above_size = 0, below_size = 0;
    for (const auto& [q, slot] : board_) {
        if (slot.state != State::Done) continue;
        const uint64_t size = KnownSize(slot.result);
        if (size == 0 || q == quality) continue;
        if (q > quality && (above_size == 0 || q < above)) above = q, above_size = size;
        if (q < quality && (below_size == 0 || q > below)) below = q, below_size = size;
    }
    if (above_size == 0 || below_size == 0) return std::nullopt;
    const double from = ScalePosition(above);
    const double to = ScalePosition(below);
    if (to <= from) return static_cast<double>(above_size);
    const double share = (ScalePosition(quality) - from) / (to - from);
    return std::exp(std::log(static_cast<double>(above_size)) +
                    share * (std::log(static_cast<double>(below_size)) - std::log(static_cast<double>(above_size))));
}

bool CountDown::LikelyFits(int32_t quality) const {
    const std::optional<double> size = PredictedSize(quality);
    return size && *size < static_cast<double>(plan_.target_bytes);
}

std::optional<int32_t> CountDown::PredictedEnd(int32_t from, int32_t lowest) const {
    for (int32_t q = from; q >= lowest; --q) {
        const auto at = board_.find(q);
        const bool begun = at != board_.end() && at->second.state != State::Waiting;
        if (begun && at->second.state == State::Done) {
            const TrialResult& result = at->second.result;
            if (result.ok && !result.at_least && result.size < plan_.target_bytes) return std::nullopt;
            continue;
        }
        if (!LikelyFits(q)) continue;
        if (begun) return std::nullopt;
        return q;
    }
    return std::nullopt;
}

void CountDown::Help() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (over_ || abandon_.stop_requested()) return;
        int32_t quality = 0;
        if (Slot* slot = NextAhead(&quality)) {
            RunSlot(quality, *slot, lock);
        } else {
            changed_.wait(lock);
        }
    }
}

SearchResult CountDown::Finish(SearchStatus status, int32_t quality) {
    SearchResult result;
    result.quality = quality;
    result.size = size_;
    TrialResult* kept = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto at = board_.find(quality);
        if (at != board_.end() && at->second.result.has_stream) kept = &at->second.result;
    }
    if (kept) {
        result.status = status;
        result.stream = std::move(kept->stream);
        return result;
    }
    TrialStream stream = trials_.Encode(quality);
    if (!stream.ok) {
        result.status = SearchStatus::Failed;
        result.error = std::move(stream.error);
        return result;
    }
    result.status = status;
    result.stream = std::move(stream.bytes);
    return result;
}

SearchResult CountDown::Run() {
    const std::stop_callback on_stop(stop_, [this] {
        abandon_.request_stop();
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    std::vector<std::jthread> helpers;
    if (plan_.parallel_trials > 1) {
        for (int32_t i = 0; i < plan_.parallel_trials; ++i) helpers.emplace_back([this] { Help(); });
    }
    const auto end_helpers = [&] {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        abandon_.request_stop();
        changed_.notify_all();
        helpers.clear();  // joins
    };

    const WalkEnd end = Walk(
        plan_, size_, [this](int32_t q, TrialKind kind) { return Trial(q, kind); },
        [this] { return stop_.stop_requested(); });
    end_helpers();
    switch (end.ending) {
        case Ending::Unreachable: return SearchResult{SearchStatus::Unreachable, 0, size_, {}, {}};
        case Ending::Halted:
        case Ending::Stopped: return SearchResult{SearchStatus::Stopped, end.quality, size_, {}, {}};
        case Ending::Finish: break;
    }
    return Finish(end.status, end.quality);
}

}  // namespace

TrialResult QualityTrials::Try(int32_t quality, const TrialAsk&) const {
    TrialSize measured = Measure(quality);
    TrialResult result;
    result.ok = measured.ok;
    result.size = measured.size;
    result.error = std::move(measured.error);
    return result;
}

SearchPlan SearchPlanFromSettings(const OptionSettings& option, uint64_t target_bytes) {
    SearchPlan plan;
    plan.target_bytes = target_bytes;
    plan.coarse_pass = option.FindOptimizeQuality;
    plan.coarse_step = option.FindOptimizeQualityInterval;
    plan.floor_enabled = option.EnableLowestQuality;
    plan.floor_quality = option.LowestQuality;
    return plan;
}

SearchResult SearchQuality(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
                           std::stop_token stop) {
    return CountDown(trials, plan, listener, std::move(stop)).Run();
}

}  // namespace engine
