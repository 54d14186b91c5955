// What reading a picture through a plug-in in its helper process (tessavo-plugin-host) costs,
// against calling the same plug-in in this process, beside the search's own time on the picture:
//   Direct/small|large   IsSupported, GetPictureInfo, GetPicture and the conversion to 32 bits,
//                        in this process (as the host called plug-ins before they had a helper)
//   Helper/small|large   the same through the host: one request to ifpng.spi's running helper,
//                        the blocks back in a memory file that the host maps and converts
//   Search/small|large   the quality search on that picture (target: 1/20 of its pixels' bytes)
// small: 640 x 480, large: 4000 x 3000, photo-like PNGs written to a temporary folder first. CPU is
// the whole process's (the helper's is not in it: compare the real times).

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "messages/wording.h"
#include "bench/bench_pictures.h"
#include "engine/jpeg_trials.h"
#include "engine/quality_search.h"
#include "inputs/susie/dib_conversion.h"
#include "inputs/susie/plugin_host.h"
#include "inputs/susie/spi.h"
#include "engine/searchable_picture.h"
#include "platform/dynamic_library.h"
#include "platform/heap_block.h"

namespace {

namespace fs = std::filesystem;

struct Sizes {
    uint32_t width;
    uint32_t height;
};
constexpr std::array<Sizes, 2> kSizes = {Sizes{640, 480}, Sizes{4000, 3000}};
const char* const kNames[] = {"small", "large"};

class Quiet : public engine::Reports {
public:
    void Tell(const engine::Report& report) override {
        std::fprintf(stderr, "%s\n", messages::Text(report).c_str());
    }
};

// The pictures and the plug-in folder, made once and removed at the end.
struct World {
    World() {
        char pattern[] = "/tmp/tessavo-plugin-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        fs::copy_file(TESSAVO_IFPNG_PLUGIN, folder + "/ifpng.spi");
        for (size_t i = 0; i < kSizes.size(); ++i) {
            const std::vector<uint8_t> pixels = bench::PhotoLikePixels(kSizes[i].width, kSizes[i].height);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = kSizes[i].width;
            image.height = kSizes[i].height;
            image.format = PNG_FORMAT_RGB;
            pictures[i] = folder + "/" + kNames[i] + ".png";
            if (!png_image_write_to_file(&image, pictures[i].c_str(), 0, pixels.data(), 0, nullptr)) std::abort();
        }
    }
    ~World() { fs::remove_all(folder); }
    std::string folder;
    std::array<std::string, 2> pictures;
};

World& TheWorld() {
    static World world;
    return world;
}

std::optional<platform::Bitmap> DecodeDirectly(const platform::DynamicLibrary& plugin, const std::string& path) {
    const auto is_supported = reinterpret_cast<SpiIsSupportedFn>(plugin.Symbol("IsSupported"));
    const auto picture_info = reinterpret_cast<SpiGetPictureInfoFn>(plugin.Symbol("GetPictureInfo"));
    const auto get_picture = reinterpret_cast<SpiGetPictureFn>(plugin.Symbol("GetPicture"));
    std::array<uint8_t, SPI_HEAD_BYTES> head{};
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        benchmark::DoNotOptimize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
    }
    if (is_supported(path.c_str(), head.data()) == 0) return std::nullopt;
    SpiPictureInfo facts{};
    if (picture_info(path.c_str(), 0, SPI_INPUT_FILE, &facts) != SPI_SUCCESS) return std::nullopt;
    void* info = nullptr;
    void* bits = nullptr;
    if (get_picture(path.c_str(), 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0) != SPI_SUCCESS) return std::nullopt;
    std::optional<platform::Bitmap> bitmap =
        inputs::DibToDisplayBitmap(static_cast<const uint8_t*>(info), platform::HeapBlockBytes(info),
                                   static_cast<const uint8_t*>(bits), platform::HeapBlockBytes(bits));
    platform::FreeHeapBlock(info);
    platform::FreeHeapBlock(bits);
    return bitmap;
}

void BM_Direct(benchmark::State& state) {
    const std::string& picture = TheWorld().pictures[static_cast<size_t>(state.range(0))];
    platform::DynamicLibrary plugin;
    if (!plugin.Open(TheWorld().folder + "/ifpng.spi")) return state.SkipWithError("ifpng.spi does not load");
    for (auto _ : state) {
        if (!DecodeDirectly(plugin, picture)) return state.SkipWithError("not decoded");
    }
    state.SetLabel(kNames[state.range(0)]);
}

void BM_Helper(benchmark::State& state) {
    const std::string& picture = TheWorld().pictures[static_cast<size_t>(state.range(0))];
    Quiet quiet;
    inputs::PluginCalls calls;
    calls.helper = TESSAVO_PLUGIN_HELPER;
    inputs::SusiePluginHost host(quiet, calls);
    std::string patterns;
    patterns += host.LoadPlugins({false, TheWorld().folder});
    if (host.Count() != 1) return state.SkipWithError("ifpng.spi does not load");
    for (auto _ : state) {
        if (!host.DecodeWithPlugins(picture).bitmap) return state.SkipWithError("not decoded");
    }
    state.SetLabel(kNames[state.range(0)]);
}

void BM_Search(benchmark::State& state) {
    const Sizes size = kSizes[static_cast<size_t>(state.range(0))];
    const engine::EncoderOptions options = bench::DefaultOptions();
    const engine::SearchablePicture searchable = engine::MakeSearchable(
        bench::Prepared(bench::PhotoLikePixels(size.width, size.height), size.width, size.height), options);
    const engine::PictureTrials trials(searchable, options);
    const engine::SearchPlan plan =
        engine::SearchPlanFromSettings(engine::DefaultOptionSettings(), uint64_t{size.width} * size.height * 3 / 20);
    int32_t quality = 0;
    for (auto _ : state) quality = engine::SearchQuality(trials.Trials(), plan, {}).quality;
    state.counters["quality"] = quality;
    state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(BM_Direct)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_Helper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_Search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
