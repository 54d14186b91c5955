#pragma once
// The largest picture that fits: a search on the longer side, in whole pixels, for a picture
// that no quality brings under its target at its own size. Trying sides is a parameter, so that
// the real trials and a test's size rule go through the same search.

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

// The smallest longer side a picture is shrunk to.
inline constexpr uint32_t kSmallestLongSide = 16;

enum class SizeFit { Fits, TooLarge, Failed };

struct SideTrial {
    SizeFit fit = SizeFit::Failed;
    uint64_t size = 0;  // the stream's bytes at that side
};

// Tries the sides asked for (one or two, which the caller may try side by side) and answers for
// each, in the same order.
using SideTries = std::function<std::vector<SideTrial>(const std::vector<uint32_t>& sides)>;

struct ShrinkSearchResult {
    enum class Status { Found, NothingFits, Failed };
    Status status = Status::NothingFits;
    uint32_t long_side = 0;  // the largest that fits, when found
    int32_t sizes_tried = 0;
    int32_t rounds = 0;  // calls of the sides' tries
};

// Tries longer sides from kSmallestLongSide up to one below `original_long_side`, whose stream
// of `whole_size` bytes (0 when unknown) is taken not to fit, until the largest side known to fit
// has the side above it known not to. The bytes beyond `fixed_bytes` (those every stream of the
// picture has, whatever its size) are taken to grow as a power of the side: each round tries
// two sides, where that model puts the target: at first from the whole picture's bytes at the
// two powers that bracket photographs (2 and 1.5), then between the sides tried around the target
// at the power they show (with the side above the guess, which settles the search when the guess
// is right). After a round that did not halve the bracket, the next tries its thirds. Nothing
// fits when the smallest side does not (or the picture is no larger); Failed as soon as a trial
// fails (an error, or a stop).
ShrinkSearchResult LargestFittingLongSide(uint32_t original_long_side, uint64_t target, uint64_t whole_size,
                                          uint64_t fixed_bytes, const SideTries& try_sides);

}  // namespace engine
