#pragma once
// The largest picture that fits: a bisection on the longer side, in whole pixels, for a picture
// that no quality brings under its target at its own size. Which sizes fit is a parameter, so
// that the real trials and a test's size rule go through the same search.

#include <cstdint>
#include <functional>

namespace engine {

// The smallest longer side a picture is shrunk to.
inline constexpr uint32_t kSmallestLongSide = 16;

enum class SizeFit { Fits, TooLarge, Failed };

struct ShrinkSearchResult {
    enum class Status { Found, NothingFits, Failed };
    Status status = Status::NothingFits;
    uint32_t long_side = 0;  // the largest that fits, when found
    int32_t sizes_tried = 0;
};

// Asks `fits` about longer sides from kSmallestLongSide up to one below `original_long_side`
// (which is taken not to fit): first the smallest, then by bisection, so that the side found
// fits and the one above it does not. Nothing fits when the smallest does not (or the picture is
// no larger than it); Failed as soon as `fits` says so (an error, or a stop).
ShrinkSearchResult LargestFittingLongSide(uint32_t original_long_side, const std::function<SizeFit(uint32_t)>& fits);

}  // namespace engine
