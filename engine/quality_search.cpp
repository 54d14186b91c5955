#include "engine/quality_search.h"

#include "engine/count_down.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace engine {
namespace {

// How far below the count-down's next trial a trial where the sizes put its end may begin.
constexpr int32_t kEndAhead = 3;

bool Published(TrialKind kind) { return kind == TrialKind::Lowest || kind == TrialKind::Floor || kind == TrialKind::Fine; }

TrialAsk AskFor(TrialKind kind, const SearchPlan& plan, std::stop_token stop, bool likely_fits) {
    TrialAsk ask;
    ask.stop = std::move(stop);
    // 100 scales the read-outs (when there are any) and 0 tells how close an unreachable target
    // came: both whole.
    if ((kind == TrialKind::FullQuality && plan.full_quality_whole) || kind == TrialKind::Lowest) return ask;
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

class CountDown : public PooledSearch {
public:
    CountDown(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
              std::stop_token stop)
        : trials_(trials), plan_(plan), listener_(listener), stop_(std::move(stop)) {}

    SearchResult Run();
    std::function<void()> TakeTrial(bool awaited_only) override;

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
    // Marks the slot running and says how to run it.
    TrialAsk Begin(int32_t quality, Slot& slot);
    void End(Slot& slot, TrialResult result);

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
    // On a pool: the quality the count-down waits on, and the trials running on the workers.
    std::optional<int32_t> awaited_;
    int32_t running_ = 0;
};

bool CountDown::Trial(int32_t quality, TrialKind kind) {
    std::unique_lock lock(mutex_);
    Slot& slot = board_.try_emplace(quality, Slot{kind, State::Waiting, {}}).first->second;
    if (slot.state == State::Waiting) {
        // Side by side, the helpers take it (it is the first trial their look ahead finds); once
        // they have ended at a stop, or when there are none, it is run here.
        if (plan_.pool != nullptr && !abandon_.stop_requested()) {
            awaited_ = quality;
            lock.unlock();
            plan_.pool->Wake();
            lock.lock();
        } else if (plan_.parallel_trials <= 1 || abandon_.stop_requested()) {
            RunSlot(quality, slot, lock);
        } else {
            changed_.notify_all();
        }
    }
    changed_.wait(lock, [&] {
        if (slot.state == State::Waiting && abandon_.stop_requested()) RunSlot(quality, slot, lock);
        return slot.state == State::Done;
    });
    awaited_.reset();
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

TrialAsk CountDown::Begin(int32_t quality, Slot& slot) {
    slot.state = State::Running;
    return AskFor(slot.kind, plan_, abandon_.get_token(), LikelyFits(quality));
}

void CountDown::End(Slot& slot, TrialResult result) {
    slot.result = std::move(result);
    slot.state = State::Done;
    changed_.notify_all();
}

void CountDown::RunSlot(int32_t quality, Slot& slot, std::unique_lock<std::mutex>& lock) {
    const TrialAsk ask = Begin(quality, slot);
    lock.unlock();
    TrialResult result = trials_.Try(quality, ask);
    lock.lock();
    End(slot, std::move(result));
}

std::function<void()> CountDown::TakeTrial(bool awaited_only) {
    std::lock_guard lock(mutex_);
    if (over_ || abandon_.stop_requested() || running_ >= std::max<int32_t>(plan_.parallel_trials, 1)) return {};
    int32_t quality = 0;
    Slot* slot = nullptr;
    if (awaited_only) {
        if (!awaited_) return {};
        const auto at = board_.find(*awaited_);
        if (at == board_.end() || at->second.state != State::Waiting) return {};
        quality = *awaited_;
        slot = &at->second;
    } else {
        slot = NextAhead(&quality);
        if (slot == nullptr) return {};
    }
    ++running_;
    return [this, quality, slot, ask = Begin(quality, *slot)] {
        TrialResult result = trials_.Try(quality, ask);
        std::lock_guard done(mutex_);
        --running_;
        End(*slot, std::move(result));
    };
}

CountDown::Slot* CountDown::NextAhead(int32_t* quality) {
    uint64_t size = 0;
    Slot* next = nullptr;
    TrialKind next_kind = TrialKind::Fine;
    bool served = false;  // the count-down waits on a trial that is running
    WalkCountDown(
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
                // 0 and the floor let the count-down go on by fitting, the others by not fitting;
                // but the coarse pass always ends on a fit, most likely where the sizes measured
                // so far put one: the count-down's first qualities then come next, not a coarse
                // step below that the pass would never take.
                const bool goes_on_by_fitting = kind == TrialKind::Lowest || kind == TrialKind::Floor ||
                                                (kind == TrialKind::Coarse && LikelyFits(q));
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
    // On a pool the workers run the trials, and this thread's core serves them meanwhile.
    std::optional<TrialPool::LentCore> lent;
    class Membership {
    public:
        Membership(TrialPool& pool, PooledSearch& search) : pool_(pool), search_(search) { pool_.Join(search_); }
        ~Membership() { pool_.Leave(search_); }
        Membership(const Membership&) = delete;
        Membership& operator=(const Membership&) = delete;

    private:
        TrialPool& pool_;
        PooledSearch& search_;
    };
    std::optional<Membership> member;
    if (plan_.pool != nullptr) {
        lent.emplace(plan_.pool);
        member.emplace(*plan_.pool, *this);
    } else if (plan_.parallel_trials > 1) {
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
        member.reset();   // waits for its trials still on the workers
        lent.reset();
    };

    const WalkEnd end = WalkCountDown(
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
