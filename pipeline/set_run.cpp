// A run's set under one budget, measured before anything is written: every picture's stream sized
// at the qualities its count-down may ask for (a first pass over the set), then at those its
// one-by-one count-down still needs (a second pass), the pictures side by side, each held only
// while it is measured; then the common quality, and each picture's order for the write.

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <thread>

#include "engine/shrink_search.h"
#include "pipeline/file_facts.h"
#include "pipeline/job_board.h"
#include "pipeline/run.h"

namespace pipeline {
namespace {

using engine::Reason;
using Status = ImageOutcome::Status;

// Runs `work` for every index below `count`, on `threads` threads, until a stop.
void ForEachIndex(size_t count, size_t threads, const std::stop_token& stop, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    const auto loop = [&] {
        for (;;) {
            if (stop.stop_requested()) return;
            const size_t index = next++;
            if (index >= count) return;
            work(index);
        }
    };
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(loop);
    loop();
}

ImageOutcome Ending(const ImageJob& job, Status status, engine::Report report) {
    ImageOutcome outcome;
    outcome.status = status;
    outcome.source = job.source;
    outcome.destination = job.destination;
    report.path = job.source;
    report.destination = job.destination;
    outcome.report = std::move(report);
    return outcome;
}

}  // namespace

template <typename MeasureFn>
std::optional<SetShrink> Run::ShrinkSet(SetRun& set, int32_t quality, MeasureFn& measure) {
    const std::stop_token stop = stop_.get_token();
    uint32_t largest = 0;
    uint64_t whole_total = 0;
    for (const SetMember& member : set.members) {
        if (!member.taken) continue;
        largest = std::max({largest, member.width, member.height});
        const std::optional<MemberOutput> output = OutputAt(member, quality);
        if (output) whole_total += output->bytes;
    }
    if (largest == 0) return std::nullopt;
    // The engine's search on a longer side, here the set's largest picture's: each side tried is a
    // pass over the set, every picture made smaller by the same factor and measured at `quality`.
    const engine::ShrinkSearchResult found = engine::LargestFittingLongSide(
        largest, target_bytes_, whole_total, 0, [&](const std::vector<uint32_t>& sides) {
            SetWork asked;
            asked.shrink.largest_side = largest;
            asked.sides_to_try = sides;
            asked.shrink_quality = quality;
            measure(asked, false);
            std::vector<engine::SideTrial> trials;
            if (stop.stop_requested()) return trials;
            for (const uint32_t side : sides) {
                uint64_t total = 0;
                for (const SetMember& member : set.members) {
                    if (!member.taken) continue;
                    const auto at = member.shrunk_bytes.find(side);
                    total += (at == member.shrunk_bytes.end() ? 0 : at->second) + member.exif_bytes;
                }
                trials.push_back({total < target_bytes_ ? engine::SizeFit::Fits : engine::SizeFit::TooLarge, total});
            }
            return trials;
        });
    if (found.status != engine::ShrinkSearchResult::Status::Found) return std::nullopt;
    return SetShrink{found.long_side, largest};
}

Run::SetRun Run::MeasureSet(const engine::EncoderOptions& encoder, int32_t cores, RunObserver& observer) {
    const size_t count = plan_.jobs.size();
    const std::stop_token stop = stop_.get_token();
    SetRun set;
    set.per_file_bytes = options_.per_file_bytes != 0 ? options_.per_file_bytes : kNoTarget;
    set.members.resize(count);
    set.work.resize(count);
    set.finals.resize(count);
    set.outcome.budget_bytes = target_bytes_;
    set.outcome.per_file_bytes = options_.per_file_bytes;
    const SetSearch search(engine::SearchPlanFromSettings(option_, target_bytes_));
    uint64_t input_bytes = 0;
    for (const ImageJob& job : plan_.jobs) input_bytes += QueryFileSize(job.source);
    progress_.Update([&](RunProgress& progress) {
        progress.set = true;
        progress.set_pictures = count;
        progress.set_input_bytes = input_bytes;
    });

    // The pictures are measured side by side, one a core, each on its own thread; the trials of
    // one picture run one after the other.
    const size_t threads = std::clamp<size_t>(
        static_cast<size_t>(std::max<int32_t>({options_.images_in_flight, cores, 1})), 1, std::max<size_t>(count, 1));
    // A pass over the set: every picture still in it measured as `asked` says.
    const auto measure = [&](const SetWork& asked, bool first) {
        ForEachIndex(count, threads, stop, [&](size_t index) {
            if (set.finals[index]) return;
            const ImageJob& job = plan_.jobs[index];
            // A later input with an earlier one's output name is skipped, as in any run; the earlier
            // one leaves its output there.
            const size_t earlier = plan_.outputs.earlier_same_place[index];
            std::optional<std::string> taken_by;
            if (earlier != kNoEarlierJob) taken_by = plan_.jobs[earlier].source;
            if (first) {
                progress_.Update([&](RunProgress& progress) {
                    progress.source = job.source;
                    progress.destination = job.destination;
                });
                observer.ImageStarted(job, index);
            }
            SetMember& member = set.members[index];
            // It is in the set again only once this pass has measured it.
            member.taken = false;
            SetWork& work = set.work[index];
            work = asked;
            work.member = &member;
            ImageWorkContext context = ContextFor(index, encoder, taken_by, observer, 1, nullptr);
            context.target_bytes = set.per_file_bytes;
            context.set = &work;
            ImageOutcome outcome = Process(job, index, context, observer, nullptr);
            if (!member.taken) set.finals[index] = std::move(outcome);
        });
    };

    // Shrinking, when asked for, is at the shrink quality (or the lowest allowed, when higher), as
    // for one picture; the first pass measures the set there too, where the shrink search starts.
    const engine::SearchPlan plan = search.Plan();
    const int32_t shrink_quality =
        plan.floor_enabled ? std::max(option_.ShrinkQuality, plan.floor_quality) : option_.ShrinkQuality;
    // The count-down over the set as it is (or shrunk): a first pass, then the passes its
    // one-by-one count-down still needs. One settles it; another is needed only when a picture
    // failed in it (its file went meanwhile) and the sums without it lead the count-down elsewhere.
    const auto count_down = [&](const SetSearch& over, const SetShrink& shrink, bool first_of_run) {
        SetWork asked;
        asked.qualities = over.FirstQualities();
        if (option_.ShrinkToFit && shrink.side == 0) asked.qualities.push_back(shrink_quality);
        asked.find_own_quality = options_.per_file_bytes != 0;
        asked.shrink = shrink;
        SetDecision found;
        constexpr int kMostPasses = 4;
        for (int pass = 0; pass < kMostPasses; ++pass) {
            measure(asked, first_of_run && pass == 0);
            if (stop.stop_requested()) break;
            found = over.Decide(set.members);
            if (found.ending != engine::Ending::Halted) break;
            asked.qualities = found.to_measure;
            asked.find_own_quality = false;
        }
        return found;
    };
    SetDecision decision = count_down(search, SetShrink{}, true);
    const auto out_of_reach = [](const SetDecision& d) {
        return d.ending != engine::Ending::Finish || d.status != engine::SearchStatus::Fits;
    };
    if (!stop.stop_requested() && out_of_reach(decision) && option_.ShrinkToFit) {
        if (std::optional<SetShrink> shrink = ShrinkSet(set, shrink_quality, measure)) {
            // The count-down on the shrunk set, never below the shrink quality.
            for (SetMember& member : set.members) {
                member.stream_bytes.clear();
                member.own_quality = 100;
                member.own_at_floor = false;
            }
            engine::SearchPlan shrunk_plan = plan;
            shrunk_plan.floor_enabled = true;
            shrunk_plan.floor_quality = shrink_quality;
            const SetDecision shrunk = count_down(SetSearch(shrunk_plan), *shrink, false);
            if (!stop.stop_requested() && !out_of_reach(shrunk)) {
                decision = shrunk;
                set.shrink = *shrink;
            }
        }
    }

    const size_t pictures = static_cast<size_t>(
        std::count_if(set.members.begin(), set.members.end(), [](const SetMember& member) { return member.taken; }));
    set.outcome.pictures = pictures;
    progress_.Update([&](RunProgress& progress) {
        progress.set_pictures = pictures;
        progress.set_quality = decision.quality;
        progress.set_total_bytes = decision.total;
    });

    const auto end_members = [&](Status status, const engine::Report& report) {
        for (size_t index = 0; index < count; ++index) {
            if (set.finals[index] && !set.members[index].taken) continue;
            set.finals[index] = Ending(plan_.jobs[index], set.members[index].taken ? status : Status::NotStarted,
                                       set.members[index].taken ? report : engine::ReportOf(Reason::not_started));
        }
    };
    if (stop.stop_requested()) {
        // Nothing is written until the quality is known.
        set.outcome.status = SetOutcome::Status::Stopped;
        end_members(Status::Stopped, engine::ReportOf(Reason::stopped));
        return set;
    }
    if (pictures == 0) {
        set.outcome.status = SetOutcome::Status::Empty;
        return set;
    }
    if (decision.ending != engine::Ending::Finish || decision.status != engine::SearchStatus::Fits) {
        // No common quality brings the set under its budget: nothing of it is written.
        set.outcome.status = SetOutcome::Status::Unreachable;
        set.outcome.quality = decision.quality;
        set.outcome.total_bytes = decision.total;
        engine::Report report = engine::ReportOf(Reason::set_unreachable);
        report.bytes = decision.total;
        report.limit_bytes = target_bytes_;
        report.unit = option_.MaxSizeUnit;
        report.number = decision.quality;
        if (!adv_.NoErrorMessage) observer.Notice(RunNotice{report, true});
        end_members(Status::Failed, report);
        return set;
    }
    set.outcome.status = SetOutcome::Status::Fits;
    set.outcome.quality = decision.quality;
    for (size_t index = 0; index < count; ++index) {
        if (!set.members[index].taken) continue;
        SetWork& work = set.work[index];
        work.step = SetWork::Step::Write;
        work.qualities.clear();
        work.sides_to_try.clear();
        work.shrink = set.shrink;
        work.output = *OutputAt(set.members[index], decision.quality);
    }
    if (set.shrink.side != 0) {
        // The set's largest picture, before and after.
        for (const SetMember& member : set.members) {
            if (!member.taken || std::max(member.width, member.height) != set.shrink.largest_side) continue;
            const auto [width, height] = ShrunkSides(member.width, member.height, set.shrink);
            set.outcome.shrunk_from = PictureSize{member.width, member.height};
            set.outcome.shrunk_to = PictureSize{width, height};
            break;
        }
    }
    return set;
}

}  // namespace pipeline
