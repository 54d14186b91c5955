#pragma once
// A budget for a whole set of pictures: one common quality for all of them, found by the same
// count-down as one picture's (engine/count_down.h), applied to the sum of their outputs' sizes.
// Each picture is written at that quality, or at its own answer under a per-file target when that
// is lower, or kept as it is when its file is no larger than that output would be.
//
// The sizes come from the pictures' trials, measured a few qualities at a time while the picture
// is in memory (a table of sizes per picture, no bytes); the search asks for the qualities it
// needs, and a run measures them in passes over the set, so that memory holds only the pictures
// in flight however large the set is.

#include <cstdint>
#include <map>
#include <utility>
#include <optional>
#include <vector>

#include "engine/count_down.h"
#include "engine/quality_search.h"
#include "engine/settings.h"
#include "pipeline/run_progress.h"

namespace pipeline {

// What is known of one picture of the set, and what is asked of it.
struct SetMember {
    // It reached the set: its picture was had and measured in every pass so far.
    bool taken = false;
    // The stream's size at each quality measured (the per-file answer already applied).
    std::map<int32_t, uint64_t> stream_bytes;
    uint64_t exif_bytes = 0;  // carried into every output written from the picture
    // The file as it would be kept or copied, when it can be (a JPEG file).
    std::optional<uint64_t> copy_bytes;
    // Where its own count-down under the per-file target ends (100 without one), and whether that
    // is the lowest quality over the target (written there without its Exif segment).
    int32_t own_quality = 100;
    bool own_at_floor = false;
    // Its sides as the search sees them, and its stream's size at the shrink quality for each
    // longer side of the set's largest picture tried (the set shrunk by that side over the largest's).
    uint32_t width = 0;
    uint32_t height = 0;
    std::map<uint32_t, uint64_t> shrunk_bytes;
};

// A picture's sides when the set is shrunk so that its largest picture's longer side is
// `side` of `largest_side`: the same factor for every picture, in whole pixels, aspect kept.
struct SetShrink {
    uint32_t side = 0;          // 0: not shrunk
    uint32_t largest_side = 0;  // the longer side of the set's largest picture
};
// The picture's shrunk width and height (its own sides when not shrunk).
std::pair<uint32_t, uint32_t> ShrunkSides(uint32_t width, uint32_t height, const SetShrink& shrink);

// How one picture is written at a common quality.
struct MemberOutput {
    bool copy = false;    // kept or copied as it is
    int32_t quality = 0;  // of the stream written otherwise
    uint64_t bytes = 0;   // the output's size, Exif included
};

// The quality a member's stream takes at the common quality `q`.
int32_t MemberQuality(const SetMember& member, int32_t q);
// The member's output at the common quality `q`, when its size there is known.
std::optional<MemberOutput> OutputAt(const SetMember& member, int32_t q);

// What a set run asks of one picture's job in one of its passes.
struct SetWork {
    enum class Step {
        Measure,  // the picture's stream measured at `qualities` (its own answer applied)
        Write,    // its output written as `output` says
    };
    Step step = Step::Measure;
    SetMember* member = nullptr;
    std::vector<int32_t> qualities;
    // Its own count-down under the per-file target, before the first measures.
    bool find_own_quality = false;
    MemberOutput output;
    // The set shrunk by a common factor: measured and written at these sides.
    SetShrink shrink;
    // Measure: the largest picture's longer sides whose common factor is tried, each measured at
    // `shrink_quality` (instead of `qualities`).
    std::vector<uint32_t> sides_to_try;
    int32_t shrink_quality = 0;
};

// Where the set's count-down stands.
struct SetDecision {
    engine::Ending ending = engine::Ending::Halted;
    engine::SearchStatus status = engine::SearchStatus::Failed;
    int32_t quality = 0;     // common quality of a Finish, or the last quality counted
    uint64_t total = 0;      // the set's size there
    // Halted: the qualities the members must be measured at before the count-down can go on.
    std::vector<int32_t> to_measure;
};

class SetSearch {
public:
    // `plan.target_bytes` is the budget; coarse pass and floor as one picture's search has them.
    explicit SetSearch(engine::SearchPlan plan) : plan_(plan) {}
    const engine::SearchPlan& Plan() const { return plan_; }

    // What the first pass measures: the count-down's trials at 100 and 0, its whole coarse pass
    // and the floor, all of which it may ask for before it counts one by one.
    std::vector<int32_t> FirstQualities() const;
    // The set's size at `q`: the sum over the members that are taken; none while one of them is
    // not measured there.
    std::optional<uint64_t> Total(const std::vector<SetMember>& members, int32_t q) const;
    // Walks the count-down over the sums known. When it needs a sum that is not known, it halts and
    // names every quality the one-by-one count-down may still ask for, down to a quality known to
    // fit or the lowest allowed, so that one more pass settles it.
    SetDecision Decide(const std::vector<SetMember>& members) const;

private:
    engine::SearchPlan plan_;
};

// What a run tells of its set at the end.
struct SetOutcome {
    enum class Status {
        Fits,         // written at `quality`, `total_bytes` in all
        Unreachable,  // no common quality reaches the budget: nothing written
        Stopped,      // a stop came before the quality was known: nothing written
        Empty,        // no picture reached the set
    };
    Status status = Status::Empty;
    int32_t quality = 0;       // the common quality, or the lowest tried when unreachable
    uint64_t total_bytes = 0;  // written, or reached at the lowest quality tried
    uint64_t budget_bytes = 0;
    uint64_t per_file_bytes = 0;  // 0: none
    size_t pictures = 0;          // in the set
    // Every picture shrunk by one factor of its sides (the first's sizes; both empty otherwise).
    PictureSize shrunk_from;
    PictureSize shrunk_to;
};

}  // namespace pipeline
