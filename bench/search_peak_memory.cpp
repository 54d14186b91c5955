// Peak memory of decoding a 12-megapixel JPEG and searching its target size, measured in a fresh
// process so that nothing else counts: prints the peak resident size beside the budget of
// 2 x W x H x 3 bytes + 16 MiB.
//   search_peak_memory            writes the picture, then measures itself on it
//   search_peak_memory --measure FILE TARGET_KB

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_pictures.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/encoder.h"
#include "engine/quality_search.h"

namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

int Measure(const char* path, uint64_t target_kb) {
    bench::Records records;
    records.paths.Set(engine::JobPaths::kDestination, std::string(path) + ".out.jpg");
    uint32_t width = 0, height = 0;
    const platform::ByteBuffer pixels = engine::DecodeJpegFile({}, path, width, height);
    if (!pixels) return 2;
    records.Prepare(width, height, target_kb * 1024);
    engine::JobState job(&records.settings, &records.context);
    const int result = engine::CompressToTargetSize(pixels.get(), job);
    std::remove((std::string(path) + ".out.jpg").c_str());

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const uint64_t peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    const uint64_t budget = 2ull * width * height * 3 + 16ull * 1024 * 1024;
    std::printf("search result %d at quality %d; peak resident %.1f MiB, budget %.1f MiB: %s\n", result,
                records.output.Quality.Load(), peak / 1048576.0, budget / 1048576.0, peak <= budget ? "within" : "OVER");
    return peak <= budget ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) return Measure(argv[2], std::strtoull(argv[3], nullptr, 10));

    const std::string path = "/tmp/tessavo-peak-" + std::to_string(getpid()) + ".jpg";
    {
        bench::Records records;
        records.Prepare(kWidth, kHeight, 0);
        records.image.Quality = 92;
        const std::vector<uint8_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
        if (!engine::CompressToFile({}, path, pixels.data(), records.settings, records.context)) return 2;
    }
    const std::string self = "/proc/self/exe";
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.c_str(), argv[0], "--measure", path.c_str(), "1024", static_cast<char*>(nullptr));
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::remove(path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}
