#include "engine/shrink_search.h"

namespace engine {

ShrinkSearchResult LargestFittingLongSide(uint32_t original_long_side, const std::function<SizeFit(uint32_t)>& fits) {
    ShrinkSearchResult result;
    if (original_long_side <= kSmallestLongSide) return result;
    const auto ask = [&](uint32_t side) {
        ++result.sizes_tried;
        return fits(side);
    };
    switch (ask(kSmallestLongSide)) {
        case SizeFit::Fits: break;
        case SizeFit::TooLarge: return result;
        case SizeFit::Failed: result.status = ShrinkSearchResult::Status::Failed; return result;
    }
    uint32_t fitting = kSmallestLongSide;
    uint32_t too_large = original_long_side;
    while (too_large - fitting > 1) {
        const uint32_t middle = fitting + (too_large - fitting) / 2;
        switch (ask(middle)) {
            case SizeFit::Fits: fitting = middle; break;
            case SizeFit::TooLarge: too_large = middle; break;
            case SizeFit::Failed: result.status = ShrinkSearchResult::Status::Failed; return result;
        }
    }
    result.status = ShrinkSearchResult::Status::Found;
    result.long_side = fitting;
    return result;
}

}  // namespace engine
