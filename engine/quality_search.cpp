#include "engine/quality_search.h"

#include <algorithm>

namespace engine {
namespace {

class CountDown {
public:
    CountDown(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
              std::stop_token stop)
        : trials_(trials), plan_(plan), listener_(listener), stop_(std::move(stop)) {}

    SearchResult Run();

private:
    void Trial(int32_t quality, bool published, bool full_quality = false) {
        TrialSize trial = trials_.Measure(quality);
        if (trial.ok) size_ = trial.size;
        if (listener_) listener_(TrialReport{quality, size_, full_quality, published, trial.error});
    }
    bool Fits() const { return size_ < plan_.target_bytes; }

    SearchResult Finish(SearchStatus status, int32_t quality) {
        SearchResult result;
        result.quality = quality;
        result.size = size_;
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

    const QualityTrials& trials_;
    const SearchPlan& plan_;
    const TrialListener& listener_;
    std::stop_token stop_;
    uint64_t size_ = 0;
};

SearchResult CountDown::Run() {
    Trial(100, false, true);

    Trial(0, true);
    if (!Fits()) return SearchResult{SearchStatus::Unreachable, 0, size_, {}, {}};

    int32_t start = 100;
    if (plan_.coarse_pass) {
        // Quality 0 fitted above, and anything at or below 0 acts as 1, so this ends.
        const int32_t step = std::max<int32_t>(plan_.coarse_step, 1);
        int32_t q = 100;
        for (;; q -= step) {
            Trial(q, false);
            if (Fits()) break;
        }
        start = std::min<int32_t>(q + step, 100);
    }

    int32_t lowest = 0;
    if (plan_.floor_enabled) {
        lowest = plan_.floor_quality;
        Trial(lowest, true);
        if (!Fits()) return Finish(SearchStatus::OverTargetAtFloor, lowest);
    }

    int32_t q = plan_.coarse_pass ? start : 100;
    for (;; --q) {
        Trial(q, true);
        if (Fits() || stop_.stop_requested() || q <= lowest) break;
    }
    if (stop_.stop_requested()) return SearchResult{SearchStatus::Stopped, q, size_, {}, {}};
    // The count-down can end on the floor without a fit when a quality above the floor is larger
    // than the floor's own size (the size is nearly, not strictly, monotone in the quality).
    return Finish(Fits() ? SearchStatus::Fits : SearchStatus::OverTargetAtFloor, q);
}

}  // namespace

SearchPlan SearchPlanFromSettings(const OptionSettings& option, uint64_t target_bytes) {
    SearchPlan plan;
    plan.target_bytes = target_bytes;
    plan.coarse_pass = option.FindOptimizeQuality != 0;
    plan.coarse_step = option.FindOptimizeQualityInterval;
    plan.floor_enabled = option.EnableLowestQuality != 0;
    plan.floor_quality = option.LowestQuality;
    return plan;
}

SearchResult SearchQuality(const QualityTrials& trials, const SearchPlan& plan, const TrialListener& listener,
                           std::stop_token stop) {
    return CountDown(trials, plan, listener, std::move(stop)).Run();
}

}  // namespace engine
