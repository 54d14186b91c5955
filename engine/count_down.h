#pragma once
// The order in which a search counts qualities down, apart from what it counts: trials at 100
// and 0, the coarse pass down from 100 when it is on, a trial at the lowest quality allowed when
// there is one, then one quality at a time from where the coarse pass last missed. One picture's
// search counts its stream's size so; a set of pictures counts the sum of their outputs' sizes
// the same way, so that both stop at the same place of the same order.

#include <algorithm>
#include <cstdint>

#include "engine/quality_search.h"

namespace engine {

// The places a trial has in the count-down; they decide how it is run and what is shown of it.
enum class TrialKind { FullQuality, Lowest, Coarse, Floor, Fine };

enum class Ending {
    Unreachable,  // not even quality 0 fits
    Finish,       // a quality to write: `status` says whether it fits or is the floor's
    Stopped,      // a stop was asked for between trials of the one-by-one count-down
    Halted,       // a trial ended the walk at once (abandoned, or not known yet)
};

struct WalkEnd {
    Ending ending;
    SearchStatus status = SearchStatus::Failed;  // of a Finish
    int32_t quality = 0;
};

// Walks the count-down of `plan` (its target, coarse pass and floor). `trial(q, kind)` runs or
// looks up a trial, leaves the size it counts in `size` and returns false when the walk must end
// at once; `stopped()` is asked after each trial of the one-by-one count-down. A size equal to the
// target does not fit.
template <typename TrialFn, typename StopFn>
WalkEnd WalkCountDown(const SearchPlan& plan, const uint64_t& size, TrialFn&& trial, StopFn&& stopped) {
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

}  // namespace engine
