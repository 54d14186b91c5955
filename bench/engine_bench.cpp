// Engine benchmarks on a 12-megapixel photo-like picture: one trial beside cjpeg on the same
// pixels, a whole target-size search, and the decoding and search of a file.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_pictures.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/encoder.h"
#include "engine/jpeg_trials.h"
#include "engine/quality_search.h"

// The process environment, handed to posix_spawn so cjpeg runs with the same environment.
extern char** environ;

namespace {

// 4000 x 3000 is 12 million pixels, or 36000000 bytes of RGB.
constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// Built once on first use and shared by every benchmark.
const std::vector<uint8_t>& Pixels() {
    static const std::vector<uint8_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    return pixels;
}

const engine::PreparedPicture& Picture() {
    static const engine::PreparedPicture picture = bench::Prepared(Pixels(), kWidth, kHeight);
    return picture;
}

// The picture as a quality-92 JPEG file's bytes.
const std::vector<uint8_t>& PhotoFile() {
    // Encoded once with the default options at quality 92; the decoding benchmarks read these
    // bytes.
    static const std::vector<uint8_t> bytes = engine::EncodeJpeg(Picture(), bench::DefaultOptions(), 92).bytes;
    return bytes;
}

std::string TempPath(const char* name) {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR when it is set and non-empty, otherwise /tmp. The process id in the name keeps
    // simultaneous runs from sharing files.
    return std::string(base && *base ? base : "/tmp") + "/tessavo-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_MeasureQuality75(benchmark::State& state) {
    const engine::EncoderOptions options = bench::DefaultOptions();
    uint64_t size = 0;
    for (auto _ : state) {
        size = engine::MeasureJpeg(Picture(), options, 75).size;
        benchmark::DoNotOptimize(size);
    }
    // The size of the last trial, reported beside the time.
    state.counters["bytes"] = static_cast<double>(size);
    state.SetLabel("12 MP, default settings");
}
BENCHMARK(BM_MeasureQuality75)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

#ifdef TESSAVO_CJPEG
// The whole cjpeg process on the same pixels (read from a PPM in the page cache).
void BM_CjpegQuality75(benchmark::State& state) {
    const std::string ppm = TempPath("in.ppm");
    const std::string out = TempPath("cjpeg.jpg");
    bench::WritePpm(ppm, Pixels(), kWidth, kHeight);
    // The argument list ends in nullptr, as posix_spawn requires. The const_cast only fits its
    // char* const* parameter.
    const char* argv[] = {TESSAVO_CJPEG, "-baseline", "-quality", "75", "-outfile", out.c_str(), ppm.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, TESSAVO_CJPEG, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start cjpeg");
            break;
        }
        int status = 0;
        // Waiting inside the loop makes each iteration time one whole cjpeg process; its exit
        // status is not checked.
        waitpid(pid, &status, 0);
    }
    std::remove(ppm.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_CjpegQuality75)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#endif

// The options and the JpegTrials are made on every call, so their cost is inside each timed
// search. trials is reset and then counted once per trial report.
engine::SearchResult Search(const engine::PreparedPicture& picture, uint64_t target, int& trials) {
    const engine::EncoderOptions options = bench::DefaultOptions();
    const engine::JpegTrials jpeg_trials(picture, options);
    trials = 0;
    return engine::SearchQuality(
        jpeg_trials, engine::SearchPlanFromSettings(engine::DefaultOptionSettings(), target),
        [&](const engine::TrialReport&) { ++trials; });
}

void BM_SearchQuality(benchmark::State& state) {
    // The argument is in KiB: 1024 gives a 1 MiB target and 3072 a 3 MiB target.
    const uint64_t target = static_cast<uint64_t>(state.range(0)) * 1024;
    int trials = 0;
    int quality = 0;
    for (auto _ : state) {
        const engine::SearchResult result = Search(Picture(), target, trials);
        quality = result.quality;
        benchmark::DoNotOptimize(result.stream.data());
    }
    state.counters["trials"] = trials;
    state.counters["quality"] = quality;
}
BENCHMARK(BM_SearchQuality)->Arg(1024)->Arg(3072)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// What one single-file run of tessavo-cli does: decode the file, search a 1 MiB target.
void BM_DecodeAndSearchFile(benchmark::State& state) {
    int trials = 0;
    int quality = 0;
    for (auto _ : state) {
        // Only decoding and preparing happen inside the loop; the file's bytes are made once by
        // PhotoFile.
        engine::DecodedPicture decoded = engine::DecodeJpeg(PhotoFile().data(), PhotoFile().size());
        const engine::PreparedPicture picture =
            std::move(*engine::PreparePicture(std::move(decoded.samples), decoded.width, decoded.height, decoded.components, false));
        quality = Search(picture, 1024 * 1024, trials).quality;
    }
    state.counters["trials"] = trials;
    state.counters["quality"] = quality;
    state.SetLabel("12 MP quality 92, 1 MiB target");
}
BENCHMARK(BM_DecodeAndSearchFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_DecodeJpeg(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::DecodeJpeg(PhotoFile().data(), PhotoFile().size()).samples);
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
