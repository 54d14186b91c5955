#include "engine/shrink_search.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

// The power of the side that the bytes beyond the fixed ones grow with, where nothing tells it
// yet: photographs resampled to a few hundred pixels give 1.4 to 2.
constexpr double kUsualPower = 1.6;

}  // namespace

ShrinkSearchResult LargestFittingLongSide(uint32_t original_long_side, uint64_t target, uint64_t whole_size,
                                          uint64_t fixed_bytes, const SideTries& try_sides) {
    ShrinkSearchResult result;
    if (original_long_side <= kSmallestLongSide) return result;
    // The bytes beyond the fixed ones, which grow as a power of the side.
    const auto beyond = [fixed_bytes](uint64_t size) { return static_cast<double>(size > fixed_bytes ? size - fixed_bytes : 1); };
    const double wanted = beyond(target);
    // The side whose bytes would be the target, from a side and its bytes, at a power.
    const auto side_for = [wanted](double side, double bytes, double power) {
        return side * std::pow(wanted / bytes, 1.0 / power);
    };

    std::map<uint32_t, SideTrial> known;
    uint32_t fits = 0;                        // the largest side known to fit (0: none yet)
    uint32_t too_large = original_long_side;  // the smallest side above it known not to
    bool slow = false;                        // the last round did not halve the bracket
    for (;;) {
        const uint32_t gap = too_large - fits;
        const uint32_t lowest = std::max(fits + 1, kSmallestLongSide);
        std::vector<uint32_t> sides;
        // A side within the bracket, or the nearest one not asked for yet.
        const auto add = [&](double at) {
            uint32_t side = static_cast<uint32_t>(std::clamp<double>(std::floor(at), lowest, too_large - 1.0));
            const auto asked = [&](uint32_t s) { return std::find(sides.begin(), sides.end(), s) != sides.end(); };
            if (asked(side) && side + 1 < too_large) ++side;
            if (asked(side) && side >= lowest + 2) side -= 2;
            if (side >= lowest && side < too_large && !asked(side)) sides.push_back(side);
        };
        const bool fits_tried = fits != 0;
        const bool too_large_tried = too_large != original_long_side;
        if (slow) {
            // Thirds of the bracket.
            add(fits + std::max<uint32_t>(gap / 3, 1));
            add(fits + std::max<uint32_t>(2 * gap / 3, 2));
        } else if (fits_tried && too_large_tried) {
            // Where the two sides around the target put it, with the power they show between
            // them, and the side above: a right guess settles the search.
            const double fits_bytes = beyond(known[fits].size);
            const double power = std::clamp(std::log(beyond(known[too_large].size) / fits_bytes) / std::log(double(too_large) / fits),
                                            0.8, 3.0);
            const double at = side_for(fits, fits_bytes, power);
            add(at);
            add(at + 1);
        } else if (fits_tried || too_large_tried) {
            // From the side tried nearest, at the usual power, and a tenth of the way on.
            const uint32_t from = fits_tried ? fits : too_large;
            const double at = side_for(from, beyond(known[from].size), kUsualPower);
            add(at);
            add(fits_tried ? at * 1.1 : at * 0.9);
        } else if (whole_size != 0) {
            // From the whole picture's bytes, at the powers that bracket photographs'.
            add(side_for(original_long_side, beyond(whole_size), 2.0));
            add(side_for(original_long_side, beyond(whole_size), 1.5));
        } else {
            add(fits + gap / 3);
            add(fits + 2 * gap / 3);
        }
        const std::vector<SideTrial> trials = try_sides(sides);
        ++result.rounds;
        for (size_t i = 0; i < sides.size(); ++i) {
            ++result.sizes_tried;
            if (i >= trials.size() || trials[i].fit == SizeFit::Failed) {
                result.status = ShrinkSearchResult::Status::Failed;
                return result;
            }
            known[sides[i]] = trials[i];
        }
        // The largest side that fits, and the smallest above it that does not: sizes that do not
        // follow the side still leave a side that fits with one more that does not.
        uint32_t new_fits = 0;
        for (auto at = known.rbegin(); at != known.rend(); ++at) {
            if (at->second.fit == SizeFit::Fits) {
                new_fits = at->first;
                break;
            }
        }
        uint32_t new_too_large = original_long_side;
        for (auto at = known.upper_bound(new_fits); at != known.end(); ++at) {
            if (at->second.fit != SizeFit::Fits) {
                new_too_large = at->first;
                break;
            }
        }
        slow = !slow && new_too_large - new_fits > gap / 2;
        fits = new_fits;
        too_large = new_too_large;
        if (fits == 0 && too_large == kSmallestLongSide) return result;  // not even the smallest
        if (fits != 0 && too_large == fits + 1) break;
    }
    result.status = ShrinkSearchResult::Status::Found;
    result.long_side = fits;
    return result;
}

}  // namespace engine
