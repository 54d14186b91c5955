#include "engine/quality_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "engine/jpeg/encoder.h"
#include "engine/jpeg_trials.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"

namespace {

using engine::SearchStatus;

// Trials on a size curve of the test's own: every quality has the size the curve gives it, and
// the stream of a quality is that many bytes of the quality's number. Qualities outside 1..100
// act as 1, as in libjpeg, but for 0, which keeps its own size.
class CurveTrials : public engine::QualityTrials {
public:
    explicit CurveTrials(std::function<uint64_t(int32_t)> curve) : curve_(std::move(curve)) {}

    engine::TrialSize Measure(int32_t quality) const override {
        {
            std::lock_guard lock(mutex_);
            measured.push_back(quality);
        }
        if (failing && failing(quality)) return {false, 0, "refused at " + std::to_string(quality)};
        return {true, curve_(Clamp(quality)), {}};
    }
    engine::TrialStream Encode(int32_t quality) const override {
        {
            std::lock_guard lock(mutex_);
            encoded.push_back(quality);
        }
        if (failing && failing(quality)) return {false, {}, "refused at " + std::to_string(quality)};
        return {true, std::vector<uint8_t>(curve_(Clamp(quality)), static_cast<uint8_t>(Clamp(quality))), {}};
    }

    std::function<bool(int32_t)> failing;
    mutable std::vector<int32_t> measured;
    mutable std::vector<int32_t> encoded;

private:
    static int32_t Clamp(int32_t quality) { return quality == 0 ? 0 : std::clamp(quality, 1, 100); }
    std::function<uint64_t(int32_t)> curve_;
    mutable std::mutex mutex_;
};

// A photograph's shape: larger at higher qualities.
uint64_t Falling(int32_t quality) { return 1000 + 50 * static_cast<uint64_t>(quality); }

engine::SearchPlan Plan(uint64_t target) {
    engine::SearchPlan plan;
    plan.target_bytes = target;
    return plan;
}

std::vector<int32_t> CountDown(int32_t from, int32_t to) {
    std::vector<int32_t> qualities;
    for (int32_t q = from; q >= to; --q) qualities.push_back(q);
    return qualities;
}

std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Searched {
    engine::SearchResult result;
    std::vector<engine::TrialReport> reports;
};

Searched Search(const engine::QualityTrials& trials, const engine::SearchPlan& plan, std::stop_token stop = {}) {
    Searched run;
    run.result = engine::SearchQuality(trials, plan, [&](const engine::TrialReport& report) { run.reports.push_back(report); },
                                       std::move(stop));
    return run;
}

std::vector<int32_t> Qualities(const std::vector<engine::TrialReport>& reports) {
    std::vector<int32_t> qualities;
    for (const engine::TrialReport& report : reports) qualities.push_back(report.quality);
    return qualities;
}

// The count-down's trials as reported, in its order; each quality is tried only the first time.
void ExpectCountDown(const Searched& run, const CurveTrials& trials, const std::vector<int32_t>& order) {
    EXPECT_EQ(Qualities(run.reports), order);
    std::vector<int32_t> tried;
    std::set<int32_t> seen;
    for (int32_t q : order) {
        if (seen.insert(q).second) tried.push_back(q);
    }
    EXPECT_EQ(trials.measured, tried);
}

TEST(QualitySearch, FullQualityFitsGivesOneHundred) {
    CurveTrials trials(Falling);
    const Searched run = Search(trials, Plan(Falling(100) + 1));
    EXPECT_EQ(run.result.status, SearchStatus::Fits);
    EXPECT_EQ(run.result.quality, 100);
    ExpectCountDown(run, trials, {100, 0, 100, 100});
    EXPECT_EQ(run.result.stream, std::vector<uint8_t>(Falling(100), 100));
}

TEST(QualitySearch, ASizeEqualToTheTargetDoesNotFit) {
    CurveTrials trials(Falling);
    const Searched run = Search(trials, Plan(Falling(0)));
    EXPECT_EQ(run.result.status, SearchStatus::Unreachable);
    EXPECT_EQ(run.result.size, Falling(0));
    ExpectCountDown(run, trials, {100, 0});
    EXPECT_TRUE(trials.encoded.empty());
}

TEST(QualitySearch, CoarsePassThenCountDownFromItsLastMiss) {
    // Fits from quality 61 down: the coarse pass misses at 75, fits at 50, and the count-down
    // starts again at 75.
    CurveTrials trials(Falling);
    const Searched run = Search(trials, Plan(Falling(61) + 1));
    EXPECT_EQ(run.result.status, SearchStatus::Fits);
    EXPECT_EQ(run.result.quality, 61);
    ExpectCountDown(run, trials, Concat({100, 0, 100, 75, 50}, CountDown(75, 61)));
    EXPECT_EQ(trials.encoded, std::vector<int32_t>{61});
}

TEST(QualitySearch, StepShapesTheCoarsePassAndNoneStartsAtOneHundred) {
    const struct {
        bool coarse;
        int32_t step;
        std::vector<int32_t> expected;
    } cases[] = {
        {true, 30, Concat({100, 0, 100, 70, 40}, CountDown(70, 61))},
        {true, 99, Concat({100, 0, 100, 1}, CountDown(100, 61))},
        {true, 0, Concat({100, 0}, Concat(CountDown(100, 61), CountDown(62, 61)))},  // a step below 1 acts as 1
        {false, 25, Concat({100, 0}, CountDown(100, 61))},
    };
    for (const auto& c : cases) {
        CurveTrials trials(Falling);
        engine::SearchPlan plan = Plan(Falling(61) + 1);
        plan.coarse_pass = c.coarse;
        plan.coarse_step = c.step;
        SCOPED_TRACE("coarse " + std::to_string(c.coarse) + " step " + std::to_string(c.step));
        const Searched run = Search(trials, plan);
        EXPECT_EQ(run.result.quality, 61);
        ExpectCountDown(run, trials, c.expected);
    }
}

TEST(QualitySearch, FloorTrialComesBeforeTheCountDown) {
    CurveTrials trials(Falling);
    engine::SearchPlan plan = Plan(Falling(100) + 1);
    plan.floor_enabled = true;
    plan.floor_quality = 40;
    const Searched run = Search(trials, plan);
    EXPECT_EQ(run.result.status, SearchStatus::Fits);
    ExpectCountDown(run, trials, {100, 0, 100, 40, 100});
}

TEST(QualitySearch, FloorTooLargeGivesItsStreamAsOverTarget) {
    CurveTrials trials(Falling);
    engine::SearchPlan plan = Plan(Falling(59) + 1);
    plan.floor_enabled = true;
    plan.floor_quality = 60;
    const Searched run = Search(trials, plan);
    EXPECT_EQ(run.result.status, SearchStatus::OverTargetAtFloor);
    EXPECT_EQ(run.result.quality, 60);
    EXPECT_EQ(run.result.stream.size(), Falling(60));
    ExpectCountDown(run, trials, {100, 0, 100, 75, 50, 60});
}

// The count-down stops at the floor, not at the first fit below it: a curve that rises as the
// quality falls below the coarse pass's last miss makes the floor the end of the count-down.
TEST(QualitySearch, CountDownEndsAtTheFloorEvenWithoutAFit) {
    const auto curve = [](int32_t q) -> uint64_t {
        if (q == 0 || q == 50 || q == 90) return 100;  // fits
        return 5000 - 10 * static_cast<uint64_t>(q);   // too large, larger as the quality falls
    };
    CurveTrials trials(curve);
    engine::SearchPlan plan = Plan(1000);
    plan.floor_enabled = true;
    plan.floor_quality = 73;
    const Searched run = Search(trials, plan);
    // Coarse: 100 and 75 miss, 50 fits; the floor, 73, is too large and ends the search at once.
    EXPECT_EQ(run.result.status, SearchStatus::OverTargetAtFloor);
    ExpectCountDown(run, trials, {100, 0, 100, 75, 50, 73});

    CurveTrials floor_fits(curve);
    plan.floor_quality = 90;  // fits, but lies above the count-down's start (75)
    const Searched at_floor = Search(floor_fits, plan);
    ExpectCountDown(at_floor, floor_fits, {100, 0, 100, 75, 50, 90, 75});
    EXPECT_EQ(at_floor.result.quality, 75);
    EXPECT_EQ(at_floor.result.status, SearchStatus::OverTargetAtFloor);

    CurveTrials no_floor(curve);
    plan.floor_enabled = false;
    const Searched down_to_fit = Search(no_floor, plan);
    ExpectCountDown(down_to_fit, no_floor, Concat({100, 0, 100, 75, 50}, CountDown(75, 50)));
    EXPECT_EQ(down_to_fit.result.status, SearchStatus::Fits);
    EXPECT_EQ(down_to_fit.result.quality, 50);
}

TEST(QualitySearch, ReportsSayWhatTheReadOutsShow) {
    CurveTrials trials(Falling);
    const Searched run = Search(trials, Plan(Falling(61) + 1));
    const std::vector<int32_t> order = Concat({100, 0, 100, 75, 50}, CountDown(75, 61));
    ASSERT_EQ(run.reports.size(), order.size());
    for (size_t i = 0; i < run.reports.size(); ++i) {
        const engine::TrialReport& report = run.reports[i];
        EXPECT_EQ(report.quality, order[i]);
        EXPECT_EQ(report.size, Falling(std::max(report.quality, 0)));
        EXPECT_EQ(report.full_quality, i == 0);
        // The first trial and the coarse pass (100, 75, 50) are not shown.
        EXPECT_EQ(report.published, i == 1 || i >= 5) << i;
    }
}

TEST(QualitySearch, AFailedTrialKeepsThePreviousSizeAndIsReported) {
    CurveTrials trials(Falling);
    trials.failing = [](int32_t q) { return q == 74; };
    const Searched run = Search(trials, Plan(Falling(61) + 1));
    // Trials 100, 0, 100, 75, 50, then the count-down 75, 74: the failed trial at 74 goes on with
    // 75's size, which does not fit, so the count-down goes on to 61.
    ASSERT_GE(run.reports.size(), 7u);
    EXPECT_EQ(run.reports[6].quality, 74);
    EXPECT_EQ(run.reports[6].size, Falling(75));
    EXPECT_EQ(run.reports[6].error, "refused at 74");
    EXPECT_EQ(run.result.status, SearchStatus::Fits);
    EXPECT_EQ(run.result.quality, 61);
}

TEST(QualitySearch, EveryTrialRefusedEndsInTheFailureOfTheStream) {
    CurveTrials trials(Falling);
    trials.failing = [](int32_t) { return true; };
    const Searched run = Search(trials, Plan(1000));
    // Nothing was ever measured, so 0 bytes count as fitting and the search goes to the stream.
    EXPECT_EQ(run.result.status, SearchStatus::Failed);
    EXPECT_EQ(run.result.error, "refused at 100");
    ExpectCountDown(run, trials, {100, 0, 100, 100});
    for (const engine::TrialReport& report : run.reports) EXPECT_FALSE(report.error.empty());
}

TEST(QualitySearch, AStopEndsTheCountDownAndGivesNoStream) {
    std::stop_source stop;
    CurveTrials trials([&](int32_t q) {
        if (q == 97) stop.request_stop();
        return Falling(q);
    });
    engine::SearchPlan plan = Plan(Falling(5) + 1);
    plan.coarse_pass = false;
    const Searched run = Search(trials, plan, stop.get_token());
    EXPECT_EQ(run.result.status, SearchStatus::Stopped);
    EXPECT_EQ(run.result.quality, 97);
    EXPECT_TRUE(trials.encoded.empty());
    ExpectCountDown(run, trials, {100, 0, 100, 99, 98, 97});
    EXPECT_EQ(run.reports.back().quality, 97);
}

TEST(QualitySearch, AStopBeforeTheCountDownLetsTheFixedTrialsRunButWritesNothing) {
    std::stop_source stop;
    stop.request_stop();
    CurveTrials trials(Falling);
    engine::SearchPlan plan = Plan(Falling(61) + 1);
    plan.floor_enabled = true;
    plan.floor_quality = 10;
    const Searched run = Search(trials, plan, stop.get_token());
    EXPECT_EQ(run.result.status, SearchStatus::Stopped);
    ExpectCountDown(run, trials, {100, 0, 100, 75, 50, 10, 75});
}

// On a real picture: the stream is the encoder's own at the quality found, the highest that fits
// counting down from the coarse pass's last miss.
TEST(QualitySearch, RealTrialsGiveTheEncodersStreamAtTheFirstFittingQuality) {
    const testsupport::Rgb picture = testsupport::PhotoLike(96, 72, 3);
    for (bool grey : {false, true}) {
        const engine::PreparedPicture prepared = testsupport::Prepared(picture, grey);
        const engine::EncoderOptions options =
            engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
        std::map<int, uint64_t> sizes;
        for (int q = 0; q <= 100; ++q) sizes[q] = engine::MeasureJpeg(prepared, options, q).size;
        ASSERT_LT(sizes[50], sizes[75]);
        const uint64_t target = (sizes[50] + sizes[75]) / 2 + 1;
        int expected = 75;
        while (sizes[expected] >= target) --expected;

        const engine::JpegTrials trials(prepared, options);
        const Searched run = Search(trials, Plan(target));
        EXPECT_EQ(run.result.status, SearchStatus::Fits);
        EXPECT_EQ(run.result.quality, expected);
        EXPECT_EQ(run.result.stream, engine::EncodeJpeg(prepared, options, expected).bytes);
        EXPECT_LT(run.result.stream.size(), target);
    }
}

TEST(QualitySearch, CustomTablesEitherFitAtTheStartOrNotAtAll) {
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    adv.CustomQuantizerTable = 1;
    const engine::EncoderOptions options = engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), adv);
    const engine::PreparedPicture prepared = testsupport::Prepared(testsupport::PhotoLike(48, 48));
    const uint64_t size = engine::MeasureJpeg(prepared, options, 100).size;
    const engine::JpegTrials trials(prepared, options);
    const Searched fits = Search(trials, Plan(size + 1));
    EXPECT_EQ(fits.result.status, SearchStatus::Fits);
    EXPECT_EQ(fits.result.quality, 100);
    EXPECT_EQ(Search(trials, Plan(size)).result.status, SearchStatus::Unreachable);
}

}  // namespace
