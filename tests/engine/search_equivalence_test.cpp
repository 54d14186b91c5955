// The fast search against the plain one: trials of a transformed picture (stopped at the target,
// keeping the stream that fits, markers written) give the stream of the count-down over full
// compressions, and trials side by side give the result, the reports and the stream of trials one
// after the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/jpeg/encoder.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/jpeg_trials.h"
#include "engine/quality_search.h"
#include "engine/trial_pool.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"

namespace {

using engine::DctMethod;
using engine::EncoderOptions;
using engine::SearchStatus;

struct Setting {
    std::string name;
    bool grey;
    std::function<void(EncoderOptions&)> change;
};

engine::QuantTable Steps(std::initializer_list<int32_t> pattern) {
    engine::QuantTable table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = *(pattern.begin() + i % pattern.size());
    return table;
}

const std::vector<Setting>& Settings() {
    using O = EncoderOptions;
    static const std::vector<Setting> settings = {
        {"standard", false, [](O&) {}},
        {"optimised", false, [](O& o) { o.optimize_coding = true; }},
        {"progressive", false, [](O& o) { o.progressive = true; }},
        {"optimised progressive", false, [](O& o) { o.progressive = o.optimize_coding = true; }},
        {"grey", true, [](O&) {}},
        {"grey optimised", true, [](O& o) { o.optimize_coding = true; }},
        {"sampling 1x1", false, [](O& o) { o.sampling = {{{1, 1}, {1, 1}, {1, 1}}}; }},
        {"sampling 2x1, progressive", false, [](O& o) { o.sampling = {{{2, 1}, {1, 1}, {1, 1}}}, o.progressive = true; }},
        {"fast integer DCT", false, [](O& o) { o.dct_method = DctMethod::IntegerFast; }},
        {"float DCT", false, [](O& o) { o.dct_method = DctMethod::Float; }},
        {"smoothing 30, optimised", false, [](O& o) { o.smoothing = 30, o.optimize_coding = true; }},
        {"no baseline limit", false, [](O& o) { o.force_baseline = false; }},
        {"custom tables", false,
         [](O& o) {
             o.custom_tables = true;
             o.luminance_table = Steps({3, 5, 8, 12, 1, 40, 255});
             o.chrominance_table = Steps({7, 256, 9, 14, 300});
         }},
    };
    return settings;
}

struct Input {
    std::string name;
    testsupport::Rgb pixels;
    engine::PictureMarkers markers;
};

std::vector<Input> Inputs() {
    engine::PictureMarkers marked;
    marked.has_density = true;
    marked.density_unit = 1;
    marked.x_density = 300;
    marked.y_density = 72;
    marked.icc_profile = testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen,
                                                 testsupport::kAdobeBlue, 700);
    return {
        {"photo 61x47 with density and profile", testsupport::PhotoLike(61, 47, 5), marked},
        {"photo 17x33", testsupport::PhotoLike(17, 33, 3), {}},
        {"noise 40x24 with density", testsupport::Noise(40, 24, 6), {true, 2, 40, 40, {}}},
    };
}

engine::PreparedPicture Prepare(const Input& input, bool grey) {
    engine::PreparedPicture picture = testsupport::Prepared(input.pixels, grey);
    picture.markers = input.markers;
    return picture;
}

std::optional<engine::TransformedPicture> Transform(const engine::PreparedPicture& picture,
                                                    const EncoderOptions& options) {
    engine::PictureTransform transform;
    if (!transform.Begin(picture.width, picture.height, picture.components, options, picture.markers)) return std::nullopt;
    for (uint32_t row = 0; row < picture.height; row += 7) {
        const uint32_t count = std::min(7u, picture.height - row);
        if (!transform.WriteRows(picture.Row(row), count)) return std::nullopt;
    }
    return transform.Finish();
}

using TransformedOrNull = std::optional<engine::TransformedPicture>;

struct Searched {
    engine::SearchResult result;
    std::vector<engine::TrialReport> reports;
};

Searched Search(const engine::QualityTrials& trials, const engine::SearchPlan& plan,
                const std::function<void(const engine::TrialReport&)>& also = {}, std::stop_token stop = {}) {
    Searched run;
    run.result = engine::SearchQuality(
        trials, plan,
        [&](const engine::TrialReport& report) {
            run.reports.push_back(report);
            if (also) also(report);
        },
        std::move(stop));
    return run;
}

std::vector<int32_t> Qualities(const std::vector<engine::TrialReport>& reports) {
    std::vector<int32_t> qualities;
    for (const engine::TrialReport& report : reports) qualities.push_back(report.quality);
    return qualities;
}

void ExpectSameReports(const std::vector<engine::TrialReport>& actual, const std::vector<engine::TrialReport>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        EXPECT_EQ(actual[i].quality, expected[i].quality);
        EXPECT_EQ(actual[i].size, expected[i].size);
        EXPECT_EQ(actual[i].full_quality, expected[i].full_quality);
        EXPECT_EQ(actual[i].published, expected[i].published);
        EXPECT_EQ(actual[i].error, expected[i].error);
    }
}

void ExpectSameResult(const engine::SearchResult& actual, const engine::SearchResult& expected) {
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_EQ(actual.quality, expected.quality);
    EXPECT_EQ(actual.stream, expected.stream);
    EXPECT_EQ(actual.error, expected.error);
}

struct PlanCase {
    std::string name;
    double target_of_full;  // the target as a share of the stream at quality 100
    std::function<void(engine::SearchPlan&)> change;
};

const std::vector<PlanCase>& PlanCases() {
    using P = engine::SearchPlan;
    static const std::vector<PlanCase> cases = {
        {"coarse pass, a third", 0.33, [](P&) {}},
        {"coarse pass, two thirds", 0.67, [](P&) {}},
        {"coarse step 7", 0.45, [](P& p) { p.coarse_step = 7; }},
        {"no coarse pass", 0.5, [](P& p) { p.coarse_pass = false; }},
        {"floor below the fit", 0.4, [](P& p) { p.floor_enabled = true, p.floor_quality = 20; }},
        {"floor above the fit", 0.2, [](P& p) { p.floor_enabled = true, p.floor_quality = 85; }},
        {"everything fits", 1.5, [](P&) {}},
        {"nothing fits", 0.0, [](P&) {}},
    };
    return cases;
}

// Byte for byte the count-down over full compressions, for every setting, picture and plan.
TEST(SearchEquivalence, TransformedTrialsFindTheStreamOfFullCompressions) {
    for (const Setting& setting : Settings()) {
        EncoderOptions options;
        setting.change(options);
        for (const Input& input : Inputs()) {
            const engine::PreparedPicture picture = Prepare(input, setting.grey);
            const engine::JpegTrials full(picture, options);
            const uint64_t full_size = full.Measure(100).size;
            const auto transformed = Transform(picture, options);
            if (!engine::CanTransformOnce(options)) {
                EXPECT_FALSE(transformed) << setting.name;  // such options keep the full path
                continue;
            }
            ASSERT_TRUE(transformed) << setting.name << ", " << input.name;
            const engine::TransformedTrials fast(*transformed);
            for (const PlanCase& plan_case : PlanCases()) {
                SCOPED_TRACE(setting.name + ", " + input.name + ", " + plan_case.name);
                engine::SearchPlan plan;
                plan.target_bytes = static_cast<uint64_t>(plan_case.target_of_full * static_cast<double>(full_size));
                plan_case.change(plan);
                const Searched expected = Search(full, plan);
                const Searched actual = Search(fast, plan);
                ExpectSameResult(actual.result, expected.result);
                if (expected.result.status == SearchStatus::Fits) {
                    EXPECT_LT(actual.result.stream.size(), plan.target_bytes);
                }
                // The read-outs' full-quality measure and the last published size are exact.
                ASSERT_FALSE(actual.reports.empty());
                EXPECT_EQ(actual.reports.front().size, expected.reports.front().size);
                EXPECT_EQ(Qualities(actual.reports), Qualities(expected.reports));
                if (actual.result.status == SearchStatus::Fits) {
                    EXPECT_EQ(actual.reports.back().size, expected.reports.back().size);
                }
            }
        }
    }
}

// Trials of the full path keep the stream that fits: no second compression for the result.
TEST(SearchEquivalence, FullCompressionTrialsGiveTheirStreamAsTheResult) {
    const Input input = Inputs()[0];
    const engine::PreparedPicture picture = Prepare(input, false);
    const EncoderOptions options;
    const engine::JpegTrials trials(picture, options);
    engine::TrialAsk ask;
    ask.keep_stream = true;
    ask.limit = trials.Measure(60).size + 1;
    const engine::TrialResult fits = trials.Try(60, ask);
    EXPECT_TRUE(fits.has_stream);
    EXPECT_EQ(fits.stream, engine::EncodeJpeg(picture, options, 60).bytes);
    ask.limit -= 1;
    EXPECT_FALSE(trials.Try(60, ask).has_stream);
}

// What a real trial answers for a stream of `size` bytes: stopped at the limit, and below it the
// stream kept when asked for (its bytes all `fill`).
engine::TrialResult AnsweredAsARealTrial(uint64_t size, const engine::TrialAsk& ask, uint8_t fill) {
    engine::TrialResult result;
    result.ok = true;
    result.size = size;
    if (result.size >= ask.limit) {
        result.size = ask.limit;
        result.at_least = true;
    } else if (ask.keep_stream) {
        result.has_stream = true;
        result.stream = std::vector<uint8_t>(result.size, fill);
    }
    return result;
}

// A size curve that answers as real trials do: stopped at the limit, the stream kept below it.
// Trials end in a scrambled order, as trials side by side do.
class LimitedCurve : public engine::QualityTrials {
public:
    LimitedCurve(std::function<uint64_t(int32_t)> curve, std::function<bool(int32_t)> failing = {})
        : curve_(std::move(curve)), failing_(std::move(failing)) {}

    engine::TrialSize Measure(int32_t quality) const override {
        if (Fails(quality)) return {false, 0, "refused at " + std::to_string(quality)};
        return {true, curve_(quality), {}};
    }
    engine::TrialStream Encode(int32_t quality) const override {
        if (Fails(quality)) return {false, {}, "refused at " + std::to_string(quality)};
        return {true, Stream(quality), {}};
    }
    engine::TrialResult Try(int32_t quality, const engine::TrialAsk& ask) const override {
        {
            std::lock_guard lock(mutex_);
            tried.push_back(quality);
        }
        std::this_thread::sleep_for(std::chrono::microseconds((quality * 37 + 11) % 5 * 300));
        if (Fails(quality)) {
            engine::TrialResult refused;
            refused.error = "refused at " + std::to_string(quality);
            return refused;
        }
        return AnsweredAsARealTrial(curve_(quality), ask, static_cast<uint8_t>(quality & 0xFF));
    }

    mutable std::mutex mutex_;
    mutable std::vector<int32_t> tried;

private:
    bool Fails(int32_t quality) const { return failing_ && failing_(quality); }
    std::vector<uint8_t> Stream(int32_t quality) const {
        return std::vector<uint8_t>(curve_(quality), static_cast<uint8_t>(quality & 0xFF));
    }
    std::function<uint64_t(int32_t)> curve_;
    std::function<bool(int32_t)> failing_;
};

uint64_t Falling(int32_t quality) { return 1000 + 50 * static_cast<uint64_t>(std::clamp(quality, 0, 100)); }

// Mostly falling with the quality, with bumps that make later trials fit or miss out of turn.
uint64_t Bumpy(int32_t quality) {
    const uint64_t base = Falling(quality);
    return quality % 7 == 3 ? base / 2 : quality % 11 == 5 ? base + 900 : base;
}

TEST(ParallelSearch, SideBySideIsTheSearchOneAfterTheOther) {
    struct Curve {
        std::string name;
        std::function<uint64_t(int32_t)> sizes;
        std::function<bool(int32_t)> failing;
    };
    const std::vector<Curve> curves = {
        {"falling", Falling, {}},
        {"bumpy", Bumpy, {}},
        {"bumpy, some refused", Bumpy, [](int32_t q) { return q % 9 == 4 || q == 100; }},
    };
    using P = engine::SearchPlan;
    const std::vector<std::pair<std::string, std::function<void(P&)>>> plans = {
        {"coarse", [](P&) {}},
        {"coarse step 10", [](P& p) { p.coarse_step = 10; }},
        {"coarse step 1", [](P& p) { p.coarse_step = 1; }},
        {"no coarse pass", [](P& p) { p.coarse_pass = false; }},
        {"floor 30", [](P& p) { p.floor_enabled = true, p.floor_quality = 30; }},
        {"floor 70", [](P& p) { p.floor_enabled = true, p.floor_quality = 70; }},
    };
    for (const Curve& curve : curves) {
        for (const auto& [plan_name, change] : plans) {
            for (uint64_t target : {Falling(0), Falling(12) + 1, Falling(61) + 1, Falling(90), Falling(100) + 1}) {
                engine::SearchPlan plan;
                plan.target_bytes = target;
                change(plan);
                const LimitedCurve one(curve.sizes, curve.failing);
                const Searched expected = Search(one, plan);
                for (int32_t parallel : {2, 3, 6}) {
                    SCOPED_TRACE(curve.name + ", " + plan_name + ", target " + std::to_string(target) + ", " +
                                 std::to_string(parallel) + " at once");
                    plan.parallel_trials = parallel;
                    const LimitedCurve many(curve.sizes, curve.failing);
                    const Searched actual = Search(many, plan);
                    ExpectSameResult(actual.result, expected.result);
                    ExpectSameReports(actual.reports, expected.reports);
                    // Ahead of the count-down, but never a quality twice.
                    std::vector<int32_t> tried = many.tried;
                    std::sort(tried.begin(), tried.end());
                    EXPECT_EQ(std::adjacent_find(tried.begin(), tried.end()), tried.end());
                }
            }
        }
    }
}

// Without read-outs to scale, the trial at 100 stops at the target like the others: the search
// finds the same quality and stream, and only that trial's report changes (what it counted by
// then, over the target). With them it is measured whole; 0 always is.
TEST(ParallelSearch, TheTrialAtOneHundredIsWholeOnlyForTheReadOuts) {
    for (const uint64_t target : {Falling(61) + 1, Falling(0)}) {
        for (int32_t parallel : {1, 3}) {
            SCOPED_TRACE("target " + std::to_string(target) + ", " + std::to_string(parallel) + " at once");
            engine::SearchPlan plan;
            plan.target_bytes = target;
            plan.parallel_trials = parallel;
            const LimitedCurve with_readouts(Falling);
            const Searched whole = Search(with_readouts, plan);
            plan.full_quality_whole = false;
            const LimitedCurve without(Falling);
            const Searched stopped = Search(without, plan);
            ExpectSameResult(stopped.result, whole.result);
            ASSERT_EQ(Qualities(stopped.reports), Qualities(whole.reports));
            ASSERT_GE(whole.reports.size(), 2u);
            EXPECT_EQ(whole.reports[0].size, Falling(100));
            EXPECT_FALSE(whole.reports[0].over_target);
            EXPECT_EQ(stopped.reports[0].size, target);
            EXPECT_TRUE(stopped.reports[0].over_target);
            // 0 tells how close an unreachable target came: whole either way.
            EXPECT_EQ(stopped.reports[1].quality, 0);
            EXPECT_EQ(stopped.reports[1].size, Falling(0));
        }
    }
}

// A stop asked for when a trial is shown (as the status dialog's button does it) ends both
// searches after that trial, with nothing to write.
TEST(ParallelSearch, AStopEndsTheSearchAfterTheTrialItFollows) {
    for (int32_t stop_at : {97, 88, 0}) {
        engine::SearchPlan plan;
        plan.target_bytes = Falling(40) + 1;
        plan.coarse_pass = false;
        std::vector<Searched> runs;
        engine::TrialPool pool(2);
        const struct {
            int32_t parallel;
            bool pooled;
        } ways[] = {{1, false}, {2, false}, {4, false}, {2, true}};
        for (const auto [parallel, pooled] : ways) {
            SCOPED_TRACE("stop at " + std::to_string(stop_at) + ", " + std::to_string(parallel) + " at once" +
                         (pooled ? " on a pool" : ""));
            plan.parallel_trials = parallel;
            plan.pool = pooled ? &pool : nullptr;
            std::stop_source stop;
            const LimitedCurve trials(Falling);
            runs.push_back(Search(
                trials, plan, [&](const engine::TrialReport& report) {
                    if (report.quality == stop_at && report.published) stop.request_stop();
                },
                stop.get_token()));
            EXPECT_TRUE(runs.back().result.stream.empty());
            ExpectSameResult(runs.back().result, runs.front().result);
            ExpectSameReports(runs.back().reports, runs.front().reports);
        }
        EXPECT_EQ(runs.front().result.status, SearchStatus::Stopped);
        EXPECT_EQ(runs.front().reports.back().quality, stop_at == 0 ? 100 : stop_at);
    }
}

// Trials that hold until they have run beside as many others as the search may run at once (or
// until fifteen seconds have gone by, or the search abandons them). A search that runs them as it
// should never waits that long; the time is there for a machine under load (five seconds were
// once too few under the sanitizers beside three builds).
class GatedTrials : public engine::QualityTrials {
public:
    explicit GatedTrials(int32_t at_once) : at_once_(at_once) {}

    engine::TrialSize Measure(int32_t quality) const override { return {true, Falling(quality), {}}; }
    engine::TrialStream Encode(int32_t quality) const override {
        return {true, std::vector<uint8_t>(Falling(quality), 1), {}};
    }
    engine::TrialResult Try(int32_t quality, const engine::TrialAsk& ask) const override {
        // Before the lock: a stop asked for already runs the callback at once.
        const std::stop_callback on_stop(ask.stop, [this] {
            std::lock_guard wake(mutex_);
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        // Beside the trials running now and every one begun while this one runs.
        int32_t& beside = beside_[quality];
        beside = static_cast<int32_t>(beside_.size()) - 1;
        for (auto& [q, others] : beside_) {
            if (q != quality) ++others;
        }
        changed_.notify_all();
        const bool together = changed_.wait_for(lock, std::chrono::seconds(15), [&] {
            return beside >= at_once_ - 1 || ask.stop.stop_requested();
        });
        if (!together) alone_.push_back(quality);
        beside_.erase(quality);
        return AnsweredAsARealTrial(Falling(quality), ask, 1);
    }

    // The trials that waited in vain for others beside them.
    std::vector<int32_t> Alone() const {
        std::lock_guard lock(mutex_);
        return alone_;
    }

private:
    int32_t at_once_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::map<int32_t, int32_t> beside_;  // running trials, by quality: how many ran beside each
    mutable std::vector<int32_t> alone_;
};

// Side by side, the count-down never waits on a trial alone: its next trials run beside the one
// it waits on (the mistake this guards against, assuming that trials still running end the
// count-down, keeps the answer and loses the speed). On a run's pool, a search alone gets every
// core, as the last picture of a run does, also when its thread held a core before the search.
TEST(ParallelSearch, TheCountDownsNextTrialsRunWhileItWaits) {
    for (int32_t at_once : {2, 3}) {
        for (const bool pooled : {false, true}) {
            SCOPED_TRACE(std::to_string(at_once) + " at once" + (pooled ? " on a pool" : ""));
            std::optional<engine::TrialPool> pool;
            if (pooled) pool.emplace(at_once);
            for (bool coarse : {false, true}) {
                engine::SearchPlan plan;
                plan.target_bytes = Falling(94) + 1;
                plan.coarse_pass = coarse;
                plan.parallel_trials = at_once;
                plan.pool = pool ? &*pool : nullptr;
                const GatedTrials trials(at_once);
                const engine::TrialPool::Hold core(coarse ? plan.pool : nullptr);
                const Searched run = Search(trials, plan);
                EXPECT_EQ(run.result.status, SearchStatus::Fits);
                EXPECT_EQ(run.result.quality, 94);
                EXPECT_EQ(trials.Alone(), std::vector<int32_t>{}) << (coarse ? "coarse pass" : "no coarse pass");
            }
        }
    }
}

// Trials that record which trials run at once, and hold each trial the count-down waits on until
// one of the qualities it asks for next has begun, now or before (or five seconds have gone by, or
// the search abandons it): the count-down 100, 0, then 99 down to `end`, where it fits.
class NextQualityTrials : public engine::QualityTrials {
public:
    explicit NextQualityTrials(int32_t end) : end_(end) {}

    engine::TrialSize Measure(int32_t quality) const override { return {true, Falling(quality), {}}; }
    engine::TrialStream Encode(int32_t quality) const override {
        return {true, std::vector<uint8_t>(Falling(quality), 1), {}};
    }
    engine::TrialResult Try(int32_t quality, const engine::TrialAsk& ask) const override {
        const std::stop_callback on_stop(ask.stop, [this] {
            std::lock_guard wake(mutex_);
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        running_.insert(quality);
        most_at_once_ = std::max(most_at_once_, static_cast<int32_t>(running_.size()));
        begun_.push_back(quality);
        changed_.notify_all();
        if (Awaited(quality)) {
            // A next quality begun: running now, begun while this one runs, or begun even before
            // it (the trial where the sizes put the end may be done by then).
            const auto next_is_running = [&] {
                for (const int32_t other : begun_) {
                    if (IsNext(quality, other)) return true;
                }
                return false;
            };
            if (!changed_.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return next_is_running() || ask.stop.stop_requested(); })) {
                waited_alone_.push_back(quality);
            }
        }
        running_.erase(quality);
        return AnsweredAsARealTrial(Falling(quality), ask, 1);
    }

    // The qualities the count-down waited on with none of its next ones running.
    std::vector<int32_t> WaitedAlone() const {
        std::lock_guard lock(mutex_);
        return waited_alone_;
    }
    int32_t MostAtOnce() const {
        std::lock_guard lock(mutex_);
        return most_at_once_;
    }

private:
    // Every trial of the count-down but its last has a next one.
    bool Awaited(int32_t quality) const { return quality == 0 || quality > end_; }
    // Whether the count-down asks for `other` after `quality`.
    bool IsNext(int32_t quality, int32_t other) const {
        if (quality == 100) return other == 0 || (other < 100 && other >= end_);
        if (quality == 0) return other < 100 && other >= end_;
        return other < quality && other >= end_;
    }

    int32_t end_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::set<int32_t> running_;
    mutable std::vector<int32_t> begun_;
    mutable std::vector<int32_t> waited_alone_;
    mutable int32_t most_at_once_ = 0;
};

// While the count-down waits on a trial, the trials it asks for next are already running (not
// only some trial or other): with two or three at once, on threads of its own or on a pool.
TEST(ParallelSearch, WhileTheCountDownWaitsItsNextQualitiesRun) {
    for (int32_t at_once : {2, 3}) {
        for (const bool pooled : {false, true}) {
            SCOPED_TRACE(std::to_string(at_once) + " at once" + (pooled ? " on a pool" : ""));
            std::optional<engine::TrialPool> pool;
            if (pooled) pool.emplace(at_once);
            engine::SearchPlan plan;
            plan.target_bytes = Falling(94) + 1;
            plan.coarse_pass = false;
            plan.parallel_trials = at_once;
            plan.pool = pool ? &*pool : nullptr;
            const NextQualityTrials trials(94);
            const Searched run = Search(trials, plan);
            EXPECT_EQ(run.result.status, SearchStatus::Fits);
            EXPECT_EQ(run.result.quality, 94);
            EXPECT_EQ(trials.WaitedAlone(), std::vector<int32_t>{});
            EXPECT_GE(trials.MostAtOnce(), 2);
            EXPECT_LE(trials.MostAtOnce(), at_once);
        }
    }
}

// Counts the trials of every search that uses it running at once.
class Concurrency {
public:
    void Begin() {
        std::lock_guard lock(mutex_);
        most_ = std::max(most_, ++now_);
    }
    void End() {
        std::lock_guard lock(mutex_);
        --now_;
    }
    int32_t Most() const {
        std::lock_guard lock(mutex_);
        return most_;
    }

private:
    mutable std::mutex mutex_;
    int32_t now_ = 0;
    int32_t most_ = 0;
};

class CountedCurve : public LimitedCurve {
public:
    CountedCurve(std::function<uint64_t(int32_t)> curve, Concurrency& running)
        : LimitedCurve(std::move(curve)), running_(running) {}
    engine::TrialResult Try(int32_t quality, const engine::TrialAsk& ask) const override {
        running_.Begin();
        engine::TrialResult result = LimitedCurve::Try(quality, ask);
        running_.End();
        return result;
    }

private:
    Concurrency& running_;
};

// Searches of several images on one pool, each from a thread that holds a core as an image's
// work does: each finds what it finds alone, and never more trials run than the pool has cores,
// however many each search may run.
TEST(ParallelSearch, SearchesSharingAPoolNeverRunMoreTrialsThanCores) {
    struct Image {
        std::function<uint64_t(int32_t)> curve;
        uint64_t target;
        bool coarse;
    };
    const std::vector<Image> images = {
        {Falling, Falling(12) + 1, true}, {Bumpy, Falling(61) + 1, false}, {Bumpy, Falling(90), true},
        {Falling, Falling(97), false},    {Bumpy, Falling(33), true},
    };
    for (const int32_t cores : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        engine::TrialPool pool(cores);
        Concurrency running;
        std::vector<Searched> expected(images.size()), actual(images.size());
        {
            std::vector<std::jthread> threads;
            for (size_t i = 0; i < images.size(); ++i) {
                threads.emplace_back([&, i] {
                    engine::SearchPlan plan;
                    plan.target_bytes = images[i].target;
                    plan.coarse_pass = images[i].coarse;
                    expected[i] = Search(LimitedCurve(images[i].curve), plan);
                    const engine::TrialPool::Hold core(&pool);
                    plan.parallel_trials = 4;
                    plan.pool = &pool;
                    actual[i] = Search(CountedCurve(images[i].curve, running), plan);
                });
            }
        }
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE("image " + std::to_string(i));
            ExpectSameResult(actual[i].result, expected[i].result);
            ExpectSameReports(actual[i].reports, expected[i].reports);
        }
        EXPECT_LE(running.Most(), cores);
    }
}

TransformedOrNull TransformPhoto(const EncoderOptions& options, uint32_t width, uint32_t height) {
    Input input{"photo", testsupport::PhotoLike(width, height, 4), {}};
    input.markers.icc_profile = testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen,
                                                        testsupport::kAdobeBlue);
    return Transform(Prepare(input, false), options);
}

// Real trials side by side: the same reports, sizes counted up to the target included, and the
// same stream.
TEST(ParallelSearch, RealTrialsSideBySideGiveTheSameSearch) {
    using O = EncoderOptions;
    const std::vector<Setting> settings = {
        {"standard", false, [](O&) {}},
        {"optimised", false, [](O& o) { o.optimize_coding = true; }},
        {"progressive", false, [](O& o) { o.progressive = true; }},
    };
    for (const Setting& setting : settings) {
        EncoderOptions options;
        setting.change(options);
        const auto picture = TransformPhoto(options, 160, 120);
        ASSERT_TRUE(picture);
        const engine::TransformedTrials trials(*picture);
        const uint64_t full_size = trials.Measure(100).size;
        for (double share : {0.25, 0.5}) {
            for (bool coarse : {true, false}) {
                engine::SearchPlan plan;
                plan.target_bytes = static_cast<uint64_t>(share * static_cast<double>(full_size));
                plan.coarse_pass = coarse;
                const Searched expected = Search(trials, plan);
                ASSERT_EQ(expected.result.status, SearchStatus::Fits);
                plan.parallel_trials = 3;
                SCOPED_TRACE(setting.name + ", share " + std::to_string(share) + (coarse ? ", coarse" : ""));
                const Searched actual = Search(trials, plan);
                ExpectSameResult(actual.result, expected.result);
                ExpectSameReports(actual.reports, expected.reports);
            }
        }
    }
}

// A guess that a trial fits changes how it runs (coded at once, not counted first), never what it
// tells: the same size, the same stream, the same stop at the limit.
TEST(SearchEquivalence, AGuessThatATrialFitsChangesNothingItTells) {
    for (bool optimised : {false, true}) {
        EncoderOptions options;
        options.optimize_coding = optimised;
        const auto picture = TransformPhoto(options, 96, 64);
        ASSERT_TRUE(picture);
        const engine::TransformedTrials trials(*picture);
        for (int32_t quality : {30, 80}) {
            const uint64_t size = trials.Measure(quality).size;
            for (uint64_t limit : {size / 2, size - 1, size, size + 1}) {
                for (bool keep : {false, true}) {
                    SCOPED_TRACE((optimised ? "optimised, quality " : "quality ") + std::to_string(quality) + ", limit " +
                                 std::to_string(limit) + (keep ? ", kept" : ""));
                    engine::TrialAsk ask;
                    ask.limit = limit;
                    ask.keep_stream = keep;
                    const engine::TrialResult counted = trials.Try(quality, ask);
                    ask.likely_fits = true;
                    const engine::TrialResult coded = trials.Try(quality, ask);
                    EXPECT_EQ(coded.ok, counted.ok);
                    EXPECT_EQ(coded.size, counted.size);
                    EXPECT_EQ(coded.at_least, counted.at_least);
                    EXPECT_EQ(coded.has_stream, counted.has_stream);
                    EXPECT_EQ(coded.stream, counted.stream);
                    EXPECT_EQ(counted.at_least, limit <= size);
                }
            }
        }
    }
}

// A stop asked for before the search: no trial is run to its end and nothing is given, whether
// trials run one after the other or side by side.
TEST(ParallelSearch, AStopAbandonsRealTrialsAtOnce) {
    const auto picture = TransformPhoto({}, 96, 64);
    ASSERT_TRUE(picture);
    const engine::TransformedTrials trials(*picture);
    for (int32_t parallel : {1, 2}) {
        engine::SearchPlan plan;
        plan.target_bytes = trials.Measure(50).size;
        plan.parallel_trials = parallel;
        std::stop_source stop;
        stop.request_stop();
        const Searched run = Search(trials, plan, {}, stop.get_token());
        EXPECT_EQ(run.result.status, SearchStatus::Stopped) << parallel;
        EXPECT_TRUE(run.result.stream.empty()) << parallel;
        EXPECT_TRUE(run.reports.empty()) << parallel;
    }
}

}  // namespace
