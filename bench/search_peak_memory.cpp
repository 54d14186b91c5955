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
#include "engine/jpeg_trials.h"
#include "engine/quality_search.h"
#include "platform/file_stream.h"

namespace {

// These 4000×3000 sides make 12 megapixels. The budget below is then 2 × 4000 × 3000 × 3 =
// 72,000,000 bytes plus 16 MiB, about 84.7 MiB.
constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// Runs in the re-executed child. It decodes the file, searches for target_kb × 1024 bytes with the
// default settings, then compares its own peak resident size with the budget. It returns 2 when
// the file cannot be read or decoded, 1 when over budget and 0 when within.
int Measure(const char* path, uint64_t target_kb) {
    const auto bytes = platform::ReadWholeFile(path);
    if (!bytes) return 2;
    engine::DecodedPicture decoded = engine::DecodeJpeg(bytes->data(), bytes->size());
    if (!decoded.ok()) return 2;
    const uint32_t width = decoded.width, height = decoded.height;
    const engine::PreparedPicture picture =
        std::move(*engine::PreparePicture(std::move(decoded.samples), width, height, decoded.components, false));
    const engine::EncoderOptions options = bench::DefaultOptions();
    const engine::JpegTrials trials(picture, options);
    const engine::SearchResult result = engine::SearchQuality(
        trials, engine::SearchPlanFromSettings(engine::DefaultOptionSettings(), target_kb * 1024), {});

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is in kilobytes, hence the multiplication by 1024 to get bytes.
    const uint64_t peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    const uint64_t budget = 2ull * width * height * 3 + 16ull * 1024 * 1024;
    std::printf("search ended at quality %d (%zu bytes); peak resident %.1f MiB, budget %.1f MiB: %s\n", result.quality,
                result.stream.size(), peak / 1048576.0, budget / 1048576.0, peak <= budget ? "within" : "OVER");
    return peak <= budget ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // This measuring mode applies only to exactly `--measure FILE TARGET_KB`; strtoull turns a
    // non-number into 0.
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) return Measure(argv[2], std::strtoull(argv[3], nullptr, 10));

    // The process id keeps the paths of runs going at the same time apart.
    const std::string path = "/tmp/tessavo-peak-" + std::to_string(getpid()) + ".jpg";
    {
        const engine::PreparedPicture picture = bench::Prepared(bench::PhotoLikePixels(kWidth, kHeight), kWidth, kHeight);
        const engine::EncodedStream stream = engine::EncodeJpeg(picture, bench::DefaultOptions(), 92);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // Exits with 2 if encoding failed or the file could not be opened.
        if (!stream.ok || !file) return 2;
        std::fwrite(stream.bytes.data(), 1, stream.bytes.size(), file);
        std::fclose(file);
    }
    const std::string self = "/proc/self/exe";
    // Flushing before fork means no buffered output is held in both processes.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // Re-executing the binary through /proc/self/exe gives the child a fresh address space, so
        // its peak counts only the measurement, here with a 1024 KB target. If execl fails,
        // _exit(3) leaves without flushing or running destructors.
        execl(self.c_str(), argv[0], "--measure", path.c_str(), "1024", static_cast<char*>(nullptr));
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::remove(path.c_str());
    // Passes on the child's status: 0 within, 1 over, 2 failed input, 3 failed exec, and 4 when
    // the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}
