// Engine benchmarks on a 12-megapixel photo-like picture: one trial compression beside cjpeg on
// the same pixels, a whole target-size search, and the decoding of the result.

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
#include "engine/quality_search.h"

extern char** environ;

namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

const std::vector<uint8_t>& Pixels() {
    static const std::vector<uint8_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    return pixels;
}

std::string TempPath(const char* name) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tessavo-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_CompressToMemoryQuality75(benchmark::State& state) {
    bench::Records records;
    records.Prepare(kWidth, kHeight, 0);
    records.image.Quality = 75;
    std::vector<uint8_t> buffer(static_cast<size_t>(kWidth) * kHeight * 3);
    uint64_t size = 0;
    for (auto _ : state) {
        engine::CompressToMemory({}, Pixels().data(), buffer.data(), buffer.size(), size, records.settings,
                                 records.context);
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.SetLabel("12 MP, default settings");
}
BENCHMARK(BM_CompressToMemoryQuality75)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

#ifdef TESSAVO_CJPEG
// The whole cjpeg process on the same pixels (read from a PPM in the page cache).
void BM_CjpegQuality75(benchmark::State& state) {
    const std::string ppm = TempPath("in.ppm");
    const std::string out = TempPath("cjpeg.jpg");
    bench::WritePpm(ppm, Pixels(), kWidth, kHeight);
    const char* argv[] = {TESSAVO_CJPEG, "-baseline", "-quality", "75", "-outfile", out.c_str(), ppm.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, TESSAVO_CJPEG, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start cjpeg");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::remove(ppm.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_CjpegQuality75)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#endif

void BM_CompressToTargetSize(benchmark::State& state) {
    bench::Records records;
    const std::string out = TempPath("search.jpg");
    records.paths.Set(engine::JobPaths::kDestination, out);
    const uint64_t target = static_cast<uint64_t>(state.range(0)) * 1024;
    int trials = 0;
    int quality = 0;
    for (auto _ : state) {
        records.Prepare(kWidth, kHeight, target);
        engine::JobState job(&records.settings, &records.context);
        trials = 0;
        job.TrialObserver = [&](int32_t, uint64_t) { ++trials; };
        benchmark::DoNotOptimize(engine::CompressToTargetSize(Pixels().data(), job));
        quality = records.output.Quality.Load();
    }
    state.counters["trials"] = trials;
    state.counters["quality"] = quality;
    std::remove(out.c_str());
}
BENCHMARK(BM_CompressToTargetSize)->Arg(1024)->Arg(3072)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// What one single-file run of tessavo-cli does: decode the file, search a 1 MiB target.
void BM_DecodeAndSearchFile(benchmark::State& state) {
    bench::Records records;
    records.Prepare(kWidth, kHeight, 0);
    records.image.Quality = 92;
    const std::string path = TempPath("photo.jpg");
    const std::string out = TempPath("photo-out.jpg");
    engine::CompressToFile({}, path, Pixels().data(), records.settings, records.context);
    records.paths.Set(engine::JobPaths::kDestination, out);
    int trials = 0;
    for (auto _ : state) {
        uint32_t width = 0, height = 0;
        const platform::ByteBuffer pixels = engine::DecodeJpegFile({}, path, width, height);
        records.Prepare(width, height, 1024 * 1024);
        engine::JobState job(&records.settings, &records.context);
        trials = 0;
        job.TrialObserver = [&](int32_t, uint64_t) { ++trials; };
        benchmark::DoNotOptimize(engine::CompressToTargetSize(pixels.get(), job));
    }
    state.counters["trials"] = trials;
    state.counters["quality"] = records.output.Quality.Load();
    state.SetLabel("the file of write_photo, 1 MiB target");
    std::remove(path.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_DecodeAndSearchFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_DecodeJpegFile(benchmark::State& state) {
    bench::Records records;
    records.Prepare(kWidth, kHeight, 0);
    records.image.Quality = 90;
    const std::string path = TempPath("decode.jpg");
    engine::CompressToFile({}, path, Pixels().data(), records.settings, records.context);
    for (auto _ : state) {
        uint32_t width = 0, height = 0;
        benchmark::DoNotOptimize(engine::DecodeJpegFile({}, path, width, height));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_DecodeJpegFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
