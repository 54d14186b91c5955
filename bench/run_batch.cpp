// A folder of eight photographs (mate-backgrounds) through a whole run, one image at a time and
// with two images in flight: the wall time of each (median of three), the ratio, and whether the
// outputs are byte for byte the same. Then the run as tessavo-cli makes it by default (as many
// images in flight as the machine has cores) beside its limit: the sum over the photographs of
// one `djpeg | cjpeg -baseline -quality Q` each at the quality the run chose, divided by the cores,
// timed in the same rounds.
//   run_batch [TARGET_KB]     (default 150)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "messages/wording.h"
#include "engine/settings.h"
#include "pipeline/run.h"

namespace {

namespace fs = std::filesystem;

const char* const kPhotographs[] = {
    "abstract/Elephants.jpg", "nature/Blinds.jpg", "nature/Dune.jpg", "nature/RainDrops.jpg",
    "nature/Storm.jpg",       "nature/TwoWings.jpg", "nature/Wood.jpg", "nature/LadyBird.jpg",
};

class QuietObserver : public pipeline::RunObserver {
public:
    void Notice(const pipeline::RunNotice& notice) override {
        std::fprintf(stderr, "run_batch: %s\n", messages::Text(notice.report).c_str());
    }
    void ImageFinished(const pipeline::ImageOutcome& outcome, size_t) override { outcomes.push_back(outcome); }
    std::vector<pipeline::ImageOutcome> outcomes;
};

std::vector<char> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double RunOnce(const fs::path& in, const fs::path& out, int32_t target_kb, int32_t in_flight, size_t* written,
               double* cpu_ms, int32_t cores = 0, std::vector<pipeline::ImageOutcome>* outcomes = nullptr) {
    fs::remove_all(out);
    fs::create_directories(out);
    engine::OptionSettings option = engine::DefaultOptionSettings();
    option.MaxSize = target_kb;
    option.MaxSizeUnit = engine::kUnitKB;
    const engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    pipeline::RunRequest request;
    request.kind = pipeline::InputKind::Folder;
    request.source = in;
    request.destination = out;
    QuietObserver observer;
    pipeline::RunOptions options;
    options.images_in_flight = in_flight;
    options.cores = cores;
    options.full_quality_readout = false;  // as tessavo-cli runs it: no read-outs to scale
    const double cpu_start = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    pipeline::Run run(request, option, adv, {}, observer, 0, options);
    run.Start();
    run.Wait();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *cpu_ms = CpuMs() - cpu_start;
    *written = static_cast<size_t>(std::count_if(observer.outcomes.begin(), observer.outcomes.end(), [](const auto& o) {
        return o.status == pipeline::ImageOutcome::Status::Written;
    }));
    if (outcomes) *outcomes = observer.outcomes;
    return ms;
}

// One plain decoding and encoding of each written picture at its quality, one after the other.
double LimitsMs(const std::vector<pipeline::ImageOutcome>& outcomes) {
    double total = 0;
    for (const pipeline::ImageOutcome& outcome : outcomes) {
        if (outcome.status != pipeline::ImageOutcome::Status::Written) continue;
        const std::string command = "djpeg '" + outcome.source + "' | cjpeg -baseline -quality " +
                                    std::to_string(outcome.quality) + " > /dev/null";
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "run_batch: %s failed\n", command.c_str());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return total;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t target_kb = argc > 1 ? std::atoi(argv[1]) : 150;
    const fs::path work = fs::temp_directory_path() / ("tessavo-batch-" + std::to_string(::getpid()));
    const fs::path in = work / "in";
    fs::create_directories(in);
    for (const char* name : kPhotographs) {
        const fs::path source = fs::path("/usr/share/backgrounds/mate") / name;
        if (!fs::exists(source)) {
            std::fprintf(stderr, "run_batch: %s is missing (scripts/install-deps.sh bench)\n", source.c_str());
            return 2;
        }
        fs::copy_file(source, in / source.filename());
    }
    // One image at a time with its trials side by side (what --jobs 1 does), and on one core.
    const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<double> one, two, one_cpu, two_cpu, single_core, by_default, limits;
    size_t written_one = 0, written_two = 0, written_single = 0, written_default = 0;
    std::vector<pipeline::ImageOutcome> outcomes;
    for (int round = 0; round < 3; ++round) {
        double cpu = 0;
        one.push_back(RunOnce(in, work / "out1", target_kb, 1, &written_one, &cpu));
        one_cpu.push_back(cpu);
        single_core.push_back(RunOnce(in, work / "out0", target_kb, 1, &written_single, &cpu, 1));
        two.push_back(RunOnce(in, work / "out2", target_kb, 2, &written_two, &cpu));
        two_cpu.push_back(cpu);
        by_default.push_back(RunOnce(in, work / "outd", target_kb, cores, &written_default, &cpu, 0, &outcomes));
        limits.push_back(LimitsMs(outcomes) / cores);
    }
    bool same = written_one == written_two && written_one == written_single;
    for (const auto& entry : fs::directory_iterator(work / "out1")) {
        same = same && Bytes(entry.path()) == Bytes(work / "out2" / entry.path().filename()) &&
               Bytes(entry.path()) == Bytes(work / "out0" / entry.path().filename());
    }
    same = same && written_default == written_one;
    for (const auto& entry : fs::directory_iterator(work / "out1")) {
        same = same && Bytes(entry.path()) == Bytes(work / "outd" / entry.path().filename());
    }
    const double ratio = Median(two) / Median(one);
    std::printf("8 photographs, target %d KB, median of 3: 1 at a time %.0f ms (CPU %.0f ms), 2 in flight %.0f ms "
                "(CPU %.0f ms): ratio %.2f; 1 at a time on one core %.0f ms: ratio %.2f; %zu written, outputs %s\n",
                target_kb, Median(one), Median(one_cpu), Median(two), Median(two_cpu), ratio, Median(single_core),
                Median(two) / Median(single_core), written_one, same ? "identical" : "DIFFERENT");
    std::printf("By default (%d in flight): %.0f ms; the limit, the sum of one decoding and encoding of each at its "
                "quality over %d cores: %.0f ms; ratio %.2f\n",
                cores, Median(by_default), cores, Median(limits), Median(by_default) / Median(limits));
    fs::remove_all(work);
    return same ? 0 : 1;
}
