// The share of each step of a whole search on a real photograph (2560x1600 from mate-backgrounds,
// a photo-like stand-in without it), targets of a third and a ninth of its file:
//   Decode                the whole decoding into pixels (what the full path starts from)
//   DecodeIntoTransform   the decoding streamed into the transform (what the fast path starts from)
//   Search/full           full compressions, every trial measured whole and the stream compressed again
//   Search/transformed    the transformed picture's trials, the same way
//   Search/count-first    ... counting bits before coding every sequential trial
//   Search/limited        ... stopped at the target, the fitting stream kept (no compression again)
//   Search/parallel-N     ... N trials side by side
//   LookAhead/N           a count-down of twelve trials that each take 20 ms without working (so
//                         the machine's load does not matter), N at once: fails when it takes more
//                         than 0.7 of the time of one at a time (2 at once take about 0.55, 3 about
//                         0.4), as when the look-ahead stops running the count-down's next trials
//                         beside the one it waits on (then about 1)
// Every variant gives the same stream; the benchmark says so when it does not. CPU is the whole
// process's, all threads included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/encoder.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/jpeg_trials.h"
#include "engine/quality_search.h"
#include "platform/file_stream.h"

namespace {

constexpr const char* kPhotograph = "/usr/share/backgrounds/mate/nature/TwoWings.jpg";

const std::vector<uint8_t>& File() {
    static const std::vector<uint8_t> file = [] {
        if (auto bytes = platform::ReadWholeFile(kPhotograph)) return *bytes;
        const engine::PreparedPicture picture = bench::Prepared(bench::PhotoLikePixels(2560, 1600), 2560, 1600);
        return engine::EncodeJpeg(picture, bench::DefaultOptions(), 92).bytes;
    }();
    return file;
}

const engine::PreparedPicture& Pixels() {
    static const engine::PreparedPicture picture = [] {
        engine::DecodedPicture decoded = engine::DecodeJpeg(File().data(), File().size());
        engine::PreparedPicture prepared = std::move(*engine::PreparePicture(
            std::move(decoded.samples), decoded.width, decoded.height, decoded.components, false).picture);
        prepared.markers = decoded.markers;  // as the transform has them
        return prepared;
    }();
    return picture;
}

class IntoTransform : public engine::DecodedRows {
public:
    bool Begin(uint32_t width, uint32_t height, int components, const engine::PictureMarkers& markers) override {
        return transform.Begin(width, height, components, bench::DefaultOptions(), markers);
    }
    bool Rows(const uint8_t* rows, uint32_t count) override { return transform.WriteRows(rows, count); }
    engine::PictureTransform transform;
};

std::optional<engine::TransformedPicture> DecodeIntoTransform() {
    IntoTransform receiver;
    if (engine::DecodeJpegRows(File().data(), File().size(), receiver).failure != engine::DecodedPicture::Failure::None) {
        return std::nullopt;
    }
    return receiver.transform.Finish();
}

const engine::TransformedPicture& Transformed() {
    static const std::optional<engine::TransformedPicture> picture = DecodeIntoTransform();
    return *picture;
}

// Only Measure and Encode: every trial whole, the result compressed once more, as the search
// ran before its trials could stop at the target or keep their stream.
class WholeTrials : public engine::QualityTrials {
public:
    explicit WholeTrials(const engine::QualityTrials& trials) : trials_(trials) {}
    engine::TrialSize Measure(int32_t quality) const override { return trials_.Measure(quality); }
    engine::TrialStream Encode(int32_t quality) const override { return trials_.Encode(quality); }

private:
    const engine::QualityTrials& trials_;
};

uint64_t Target(int64_t fraction) { return File().size() / static_cast<uint64_t>(fraction); }

const std::vector<uint8_t>& Expected(int64_t fraction) {
    static std::vector<uint8_t> streams[10];
    if (streams[fraction].empty()) {
        const engine::TransformedTrials trials(Transformed());
        engine::SearchPlan plan = engine::SearchPlanFromSettings(engine::DefaultOptionSettings(), Target(fraction));
        streams[fraction] = engine::SearchQuality(trials, plan, {}).stream;
    }
    return streams[fraction];
}

void Search(benchmark::State& state, const engine::QualityTrials& trials, int32_t parallel) {
    const int64_t fraction = state.range(0);
    engine::SearchPlan plan = engine::SearchPlanFromSettings(engine::DefaultOptionSettings(), Target(fraction));
    plan.parallel_trials = parallel;
    int reports = 0;
    engine::SearchResult result;
    for (auto _ : state) {
        reports = 0;
        result = engine::SearchQuality(trials, plan, [&](const engine::TrialReport&) { ++reports; });
    }
    if (result.stream != Expected(fraction)) state.SkipWithError("not the stream of the other searches");
    state.counters["quality"] = result.quality;
    state.counters["trials"] = reports;
    state.SetLabel("target 1/" + std::to_string(fraction) + " of the file");
}

void BM_Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::DecodeJpeg(File().data(), File().size()).samples);
}

void BM_DecodeIntoTransform(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DecodeIntoTransform());
}

void BM_SearchFull(benchmark::State& state) {
    const engine::EncoderOptions options = bench::DefaultOptions();
    const engine::JpegTrials full(Pixels(), options);
    Search(state, WholeTrials(full), 1);
}

void BM_SearchTransformed(benchmark::State& state) {
    const engine::TransformedTrials fast(Transformed());
    Search(state, WholeTrials(fast), 1);
}

void BM_SearchCountFirst(benchmark::State& state) {
    Search(state, engine::TransformedTrials(Transformed(), engine::TrialCounting::Always), 1);
}

void BM_SearchLimited(benchmark::State& state) { Search(state, engine::TransformedTrials(Transformed()), 1); }

void BM_SearchParallel(benchmark::State& state) {
    Search(state, engine::TransformedTrials(Transformed()), static_cast<int32_t>(state.range(1)));
}

// Trials that take 20 ms each, without working, on a falling size curve.
class WaitingTrials : public engine::QualityTrials {
public:
    engine::TrialSize Measure(int32_t quality) const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return {true, Size(quality), {}};
    }
    engine::TrialStream Encode(int32_t quality) const override { return {true, std::vector<uint8_t>(Size(quality)), {}}; }
    static uint64_t Size(int32_t quality) { return 1000 + 50 * static_cast<uint64_t>(std::clamp(quality, 0, 100)); }
};

double LookAheadMs(int32_t at_once) {
    engine::SearchPlan plan;
    plan.target_bytes = WaitingTrials::Size(90) + 1;  // 100, 0, then 99 down to 90
    plan.coarse_pass = false;
    plan.parallel_trials = at_once;
    const auto start = std::chrono::steady_clock::now();
    engine::SearchQuality(WaitingTrials(), plan, {});
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_LookAhead(benchmark::State& state) {
    const int32_t at_once = static_cast<int32_t>(state.range(0));
    static const double one_at_a_time = LookAheadMs(1);
    double ms = 0;
    for (auto _ : state) ms = LookAheadMs(at_once);
    state.counters["one_at_a_time_ms"] = one_at_a_time;
    state.counters["share"] = ms / one_at_a_time;
    if (at_once > 1 && ms > 0.7 * one_at_a_time) {
        state.SkipWithError("trials side by side take nearly the time of one at a time: the look-ahead is lost");
    }
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_DecodeIntoTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_SearchFull)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_SearchTransformed)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_SearchCountFirst)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_SearchLimited)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_SearchParallel)
    ->Args({3, 2})
    ->Args({9, 2})
    ->Args({3, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MeasureProcessCPUTime()
    ->MinTime(2.0);
BENCHMARK(BM_LookAhead)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
