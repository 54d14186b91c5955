#include "engine/shrink_search.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A side of the bracket and its stream's bytes (0: not measured).
struct End {
    uint32_t side;
    uint64_t size;
};

}  // namespace

ShrinkSearchResult LargestFittingLongSide(uint32_t original_long_side, uint64_t target, uint64_t whole_size,
                                          const std::function<SideTrial(uint32_t)>& try_side) {
    ShrinkSearchResult result;
    if (original_long_side <= kSmallestLongSide) return result;
    const auto attempt = [&](uint32_t side) {
        ++result.sizes_tried;
        return try_side(side);
    };
    const SideTrial smallest = attempt(kSmallestLongSide);
    if (smallest.fit != SizeFit::Fits) {
        if (smallest.fit == SizeFit::Failed) result.status = ShrinkSearchResult::Status::Failed;
        return result;
    }
    // The smallest picture's bytes are mostly headers and tables; what the area adds comes on top.
    const double base = static_cast<double>(smallest.size);
    const auto root = [base](uint64_t size) { return std::sqrt(std::max(0.0, static_cast<double>(size) - base)); };

    End fitting{kSmallestLongSide, smallest.size};
    End too_large{original_long_side, whole_size};
    // How far each end's bytes lie from the target, in square roots (Illinois: an end kept twice
    // in a row has its distance halved, so that the next try moves towards it).
    double below = root(target) - root(fitting.size);
    double above = whole_size != 0 ? root(whole_size) - root(target) : 0.0;
    int last_moved = 0;  // -1: the fitting end moved last, 1: the other one
    int slow_steps = 0;  // tries in a row that did not halve the bracket
    while (too_large.side - fitting.side > 1) {
        const uint32_t width = too_large.side - fitting.side;
        uint32_t side = fitting.side + width / 2;
        const bool interpolate = slow_steps < 2 && above > 0.0 && below > 0.0;
        if (interpolate) {
            // Just under where the target falls, since the side that fits is wanted.
            const double at = fitting.side + below / (below + above) * width;
            side = static_cast<uint32_t>(std::clamp<double>(std::floor(at), fitting.side + 1.0, too_large.side - 1.0));
        }
        const SideTrial trial = attempt(side);
        if (trial.fit == SizeFit::Failed) {
            result.status = ShrinkSearchResult::Status::Failed;
            return result;
        }
        if (trial.fit == SizeFit::Fits) {
            fitting = {side, trial.size};
            below = std::max(root(target) - root(trial.size), 1e-9);
            if (last_moved == -1) above /= 2;
            last_moved = -1;
        } else {
            too_large = {side, trial.size};
            above = std::max(root(trial.size) - root(target), 1e-9);
            if (last_moved == 1) below /= 2;
            last_moved = 1;
        }
        slow_steps = !interpolate ? 0 : too_large.side - fitting.side > width / 2 ? slow_steps + 1 : 0;
    }
    result.status = ShrinkSearchResult::Status::Found;
    result.long_side = fitting.side;
    return result;
}

}  // namespace engine
