#pragma once
// The largest picture that fits: a search on the longer side, in whole pixels, for a picture
// that no quality brings under its target at its own size. Trying a side is a parameter, so that
// the real trials and a test's size rule go through the same search.

#include <cstdint>
#include <functional>

namespace engine {

// The smallest longer side a picture is shrunk to.
inline constexpr uint32_t kSmallestLongSide = 16;

enum class SizeFit { Fits, TooLarge, Failed };

struct SideTrial {
    SizeFit fit = SizeFit::Failed;
    uint64_t size = 0;  // the stream's bytes at that side
};

struct ShrinkSearchResult {
    enum class Status { Found, NothingFits, Failed };
    Status status = Status::NothingFits;
    uint32_t long_side = 0;  // the largest that fits, when found
    int32_t sizes_tried = 0;
};

// Tries longer sides from kSmallestLongSide up to one below `original_long_side`, whose stream
// of `whole_size` bytes (0 when unknown) is taken not to fit, until the side found fits and the
// one above it does not. After the smallest side, each side tried is where the sizes measured so
// far put the target, taking the coded bytes beyond the smallest picture's to grow with the area
// (a regula falsi on the square root of the bytes), with a bisection step whenever the bracket
// stops shrinking fast; with sizes that follow the area this takes a handful of tries. Nothing
// fits when the smallest side does not (or the picture is no larger); Failed as soon as a trial
// fails (an error, or a stop).
ShrinkSearchResult LargestFittingLongSide(uint32_t original_long_side, uint64_t target, uint64_t whole_size,
                                          const std::function<SideTrial(uint32_t)>& try_side);

}  // namespace engine
