#include "pipeline/set_search.h"

#include <algorithm>
#include <cmath>

#include "engine/picture_resize.h"

namespace pipeline {

std::pair<uint32_t, uint32_t> ShrunkSides(uint32_t width, uint32_t height, const SetShrink& shrink) {
    if (shrink.side == 0 || shrink.largest_side == 0) return {width, height};
    const uint32_t long_side = std::max(width, height);
    const double scaled = std::round(static_cast<double>(long_side) * shrink.side / shrink.largest_side);
    const uint32_t shrunk = std::clamp<uint32_t>(static_cast<uint32_t>(scaled), 1, long_side);
    const engine::PictureSides sides = engine::SidesForLongSide(width, height, shrunk);
    return {sides.width, sides.height};
}

int32_t MemberQuality(const SetMember& member, int32_t q) { return std::min(q, member.own_quality); }

std::optional<MemberOutput> OutputAt(const SetMember& member, int32_t q) {
    const int32_t quality = MemberQuality(member, q);
    const auto at = member.stream_bytes.find(quality);
    if (at == member.stream_bytes.end()) return std::nullopt;
    // At its own floor over the per-file target a picture is written without its Exif segment,
    // which would only make it larger.
    const bool without_exif = member.own_at_floor && quality == member.own_quality;
    const uint64_t written = at->second + (without_exif ? 0 : member.exif_bytes);
    // A file never grows: one no larger than its output would be stays as it is.
    if (member.copy_bytes && *member.copy_bytes <= written) return MemberOutput{true, quality, *member.copy_bytes};
    return MemberOutput{false, quality, written};
}

std::vector<int32_t> SetSearch::FirstQualities() const {
    std::vector<int32_t> qualities{100, 0};
    if (plan_.coarse_pass) {
        const int32_t step = std::max<int32_t>(plan_.coarse_step, 1);
        // The coarse pass ends at or below 0 at the latest, where quality 0 is known to fit.
        for (int32_t q = 100 - step;; q -= step) {
            qualities.push_back(q);
            if (q <= 0) break;
        }
    }
    if (plan_.floor_enabled) qualities.push_back(plan_.floor_quality);
    std::sort(qualities.begin(), qualities.end(), std::greater<>());
    qualities.erase(std::unique(qualities.begin(), qualities.end()), qualities.end());
    return qualities;
}

std::optional<uint64_t> SetSearch::Total(const std::vector<SetMember>& members, int32_t q) const {
    uint64_t total = 0;
    for (const SetMember& member : members) {
        if (!member.taken) continue;
        const std::optional<MemberOutput> output = OutputAt(member, q);
        if (!output) return std::nullopt;
        total += output->bytes;
    }
    return total;
}

SetDecision SetSearch::Decide(const std::vector<SetMember>& members) const {
    SetDecision decision;
    uint64_t size = 0;
    const engine::WalkEnd end = engine::WalkCountDown(
        plan_, size,
        [&](int32_t q, engine::TrialKind) {
            const std::optional<uint64_t> total = Total(members, q);
            if (!total) return false;
            size = *total;
            decision.quality = q;
            return true;
        },
        [] { return false; });
    decision.ending = end.ending;
    decision.status = end.status;
    decision.total = size;
    if (end.ending == engine::Ending::Finish) decision.quality = end.quality;
    if (end.ending != engine::Ending::Halted) return decision;
    // The one-by-one count-down goes on from the quality it halted at, until a quality that fits
    // or the lowest allowed: every quality on the way that is not known yet.
    const int32_t lowest = plan_.floor_enabled ? plan_.floor_quality : 0;
    for (int32_t q = end.quality; q >= lowest; --q) {
        const std::optional<uint64_t> total = Total(members, q);
        if (!total) {
            decision.to_measure.push_back(q);
        } else if (*total < plan_.target_bytes) {
            break;
        }
    }
    if (decision.to_measure.empty()) decision.to_measure.push_back(end.quality);
    return decision;
}

}  // namespace pipeline
