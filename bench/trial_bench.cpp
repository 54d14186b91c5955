// Trials of a quality search on a 2560x1600 photograph: a full compression beside the parts of
// a transformed picture's trials (the transform done once, a trial that codes, one that only
// counts bytes, the bit-count lower bound alone, and the row-by-row count that proves a trial too
// large, on each vector unit), for standard tables, optimised tables and progressive streams.
//
// The photograph comes from Debian's mate-backgrounds (scripts/install-deps.sh bench); without
// it a photo-like picture of the same size stands in.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "engine/jpeg/collected_error.h"
#include "engine/jpeg/encoder_setup.h"
#include "engine/jpeg/row_bit_count.h"
#include "engine/jpeg/stream_destinations.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/jpeg/trial_encoder.h"

namespace {

constexpr const char* kPhotograph = "/usr/share/backgrounds/mate/nature/TwoWings.jpg";
// Every full compression and every trial uses this one quality, so their byte counts can be
// compared directly.
constexpr int kQuality = 75;

// Pixels are interleaved RGB, three bytes each, row after row. The label appears in each
// benchmark's output.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    std::string label;
};

// Owns the libjpeg decompressor and the open file, so both are released on every return from
// DecodeRows, including after an error jumps back.
struct Decoding {
    jpeg_decompress_struct cinfo{};
    engine::CollectedError error{};
    std::FILE* file = nullptr;
    ~Decoding() {
        jpeg_destroy_decompress(&cinfo);
        if (file) std::fclose(file);
    }
};

// The error handler is installed before creation, so failures during creation are also caught. A
// libjpeg error returns to the setjmp with a nonzero value and the function reports false. The
// output is forced to RGB so every pixel is three bytes, and each scanline is read straight into
// its own slot at output_scanline × width × 3.
bool DecodeRows(Decoding* decoding, Picture* picture) {
    decoding->cinfo.err = engine::InstallCollectedError(&decoding->error);
    if (setjmp(decoding->error.recovery)) return false;
    jpeg_create_decompress(&decoding->cinfo);
    jpeg_stdio_src(&decoding->cinfo, decoding->file);
    jpeg_read_header(&decoding->cinfo, TRUE);
    decoding->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoding->cinfo);
    picture->width = decoding->cinfo.output_width;
    picture->height = decoding->cinfo.output_height;
    picture->pixels.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    while (decoding->cinfo.output_scanline < picture->height) {
        JSAMPROW row = &picture->pixels[static_cast<size_t>(decoding->cinfo.output_scanline) * picture->width * 3];
        jpeg_read_scanlines(&decoding->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&decoding->cinfo);
    return true;
}

// The picture is decoded once, on first use; C++ makes this static initialisation happen only
// once. Whatever the source, every benchmark works on 2560×1600.
const Picture& Photograph() {
    static const Picture picture = [] {
        Picture loaded;
        Decoding decoding;
        decoding.file = std::fopen(kPhotograph, "rb");
        if (decoding.file && DecodeRows(&decoding, &loaded) && loaded.width == 2560 && loaded.height == 1600) {
            loaded.label = "TwoWings.jpg";
            return loaded;
        }
        Picture stand_in{2560, 1600, bench::PhotoLikePixels(2560, 1600), "photo-like stand-in"};
        return stand_in;
    }();
    return picture;
}

// Mode 0 selects standard tables, 1 optimised Huffman coding and 2 progressive; all other fields
// keep their defaults.
engine::EncoderOptions Options(int64_t mode) {
    engine::EncoderOptions options;
    options.optimize_coding = mode == 1;
    options.progressive = mode == 2;
    return options;
}

const char* ModeName(int64_t mode) { return mode == 0 ? "standard tables" : mode == 1 ? "optimised" : "progressive"; }

struct FullCompression {
    jpeg_compress_struct cinfo{};
    engine::CollectedError error{};
    engine::VectorDestination destination{};
    ~FullCompression() { jpeg_destroy_compress(&cinfo); }
};

// Uses the same setjmp recovery as DecodeRows. The const_cast is there only because libjpeg's row
// type is non-const; jpeg_write_scanlines reads the row.
bool CompressRows(FullCompression* full, const Picture* picture, const engine::EncoderOptions* options) {
    full->cinfo.err = engine::InstallCollectedError(&full->error);
    if (setjmp(full->error.recovery)) return false;
    jpeg_create_compress(&full->cinfo);
    full->cinfo.dest = &full->destination.manager;
    engine::SetInputFormat(&full->cinfo, picture->width, picture->height, 3);
    engine::ApplyEncoderOptions(&full->cinfo, *options, kQuality);
    jpeg_start_compress(&full->cinfo, TRUE);
    while (full->cinfo.next_scanline < picture->height) {
        JSAMPROW row = const_cast<JSAMPROW>(&picture->pixels[static_cast<size_t>(full->cinfo.next_scanline) * picture->width * 3]);
        jpeg_write_scanlines(&full->cinfo, &row, 1);
    }
    jpeg_finish_compress(&full->cinfo);
    return true;
}

// Feeds the transform 16 rows at a time. The min shortens the last batch when the height is not a
// multiple of 16: 1600 rows give 100 full batches, while 1601 would end with a batch of 1. Returns
// nothing if Begin or any WriteRows fails.
std::optional<engine::TransformedPicture> Transform(const Picture& picture, const engine::EncoderOptions& options) {
    engine::PictureTransform transform;
    if (!transform.Begin(picture.width, picture.height, 3, options)) return std::nullopt;
    constexpr uint32_t kRows = 16;  // as a decoder hands them over
    for (uint32_t row = 0; row < picture.height; row += kRows) {
        const uint32_t count = std::min(kRows, picture.height - row);
        if (!transform.WriteRows(&picture.pixels[static_cast<size_t>(row) * picture.width * 3], count)) return std::nullopt;
    }
    return transform.Finish();
}

// Each iteration builds fresh compressor state, so setup is timed along with the coding. The
// destination is pre-sized to an eighth of the raw pixels, 2560 × 1600 × 3 / 8 = 1,536,000 bytes.
// The bytes counter reports the last iteration's stream.
void BM_FullCompression(benchmark::State& state) {
    const Picture& picture = Photograph();
    const engine::EncoderOptions options = Options(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        FullCompression full;
        engine::UseVectorDestination(&full.cinfo, &full.destination, picture.pixels.size() / 8);
        if (!CompressRows(&full, &picture, &options)) state.SkipWithError(full.error.message);
        bytes = full.destination.bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(picture.label + ", " + ModeName(state.range(0)));
}

// Times the transform alone; only mode 0 is registered for it.
void BM_TransformOnce(benchmark::State& state) {
    const Picture& picture = Photograph();
    const engine::EncoderOptions options = Options(state.range(0));
    for (auto _ : state) {
        auto transformed = Transform(picture, options);
        if (!transformed) state.SkipWithError("transform failed");
        benchmark::DoNotOptimize(transformed);
    }
    state.SetLabel(picture.label + ", " + ModeName(state.range(0)));
}

// Caches one transformed picture per mode, built outside the timed loops on first request; the
// mode must be 0 to 2 to index the array.
const engine::TransformedPicture& Transformed(int64_t mode) {
    static std::optional<engine::TransformedPicture> pictures[3];
    if (!pictures[mode]) pictures[mode] = Transform(Photograph(), Options(mode));
    return *pictures[mode];
}

// Quantises and codes a complete trial and keeps its bytes, which is the costliest trial kind.
void BM_TrialEncode(benchmark::State& state) {
    const engine::TransformedPicture& picture = Transformed(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const engine::TrialBytes stream = engine::EncodeTrial(picture, kQuality);
        if (!stream.Ok()) state.SkipWithError(stream.error.c_str());
        bytes = stream.bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(std::string("quantise and code, keeping the bytes, ") + ModeName(state.range(0)));
}

// Runs the same quantising and coding as BM_TrialEncode but only counts the bytes.
void BM_TrialMeasure(benchmark::State& state) {
    const engine::TransformedPicture& picture = Transformed(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) bytes = engine::MeasureTrial(picture, kQuality).bytes;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(std::string("quantise and code, counting only, ") + ModeName(state.range(0)));
}

// A limit of one byte: sequential trials end at the lower bound, having counted their bits.
void BM_TrialLowerBound(benchmark::State& state) {
    const engine::TransformedPicture& picture = Transformed(state.range(0));
    engine::TrialLength size;
    for (auto _ : state) size = engine::MeasureTrial(picture, kQuality, 1, engine::CountFirst::Always);
    // This benchmark is registered only for modes 0 and 1, the sequential streams.
    if (!size.by_bound) state.SkipWithError("the trial was not decided by the bound");
    state.counters["bound"] = static_cast<double>(size.bytes);
    state.SetLabel(std::string("quantise and count bits, ") + ModeName(state.range(0)));
}

// A limit just at the lower bound: the count runs through every row before it proves the trial
// too large, without coding a byte (what a trial that cannot fit costs at most).
void BM_TrialProof(benchmark::State& state) {
    const engine::TransformedPicture& picture = Transformed(0);
    // The bound found with a one-byte limit becomes the exact limit of the timed trials.
    const uint64_t bound = engine::MeasureTrial(picture, kQuality, 1, engine::CountFirst::Always).bytes;
    engine::TrialLength size;
    for (auto _ : state) size = engine::MeasureTrial(picture, kQuality, bound, engine::CountFirst::ToTheLimit);
    if (!size.by_bound) state.SkipWithError("the trial was not decided by the count");
    state.SetLabel("quantise and count bits row by row up to the target, standard tables");
}

// Every row's bits counted on one vector unit: 0 plain C++, 1 SSE2, 2 AVX2.
void BM_RowCount(benchmark::State& state) {
    // The argument from 0 to 2 selects the vector unit, and the benchmark is skipped before any
    // setup when the processor lacks it.
    const auto unit = static_cast<engine::VectorUnit>(state.range(0));
    if (!engine::CanRun(unit)) {
        state.SkipWithError("this processor cannot run that unit");
        return;
    }
    const engine::TransformedPicture& picture = Transformed(0);
    const engine::PictureGeometry& geometry = picture.Geometry();
    // This compressor exists only to derive the quantisation and Huffman tables for the picture's
    // options at kQuality. It uses libjpeg's standard error handler, whose error exit ends the
    // process instead of returning.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    engine::SetInputFormat(&cinfo, geometry.width, geometry.height, geometry.components);
    engine::ApplyEncoderOptions(&cinfo, picture.Options(), kQuality);
    // There is one quantiser per table slot, shared by components that use the same table, and one
    // set of symbol costs per component.
    engine::BlockQuantizer quantizers[NUM_QUANT_TBLS];
    engine::SymbolCosts costs[3];
    std::vector<int16_t> dc_values(engine::DcValuesNeeded(geometry));
    engine::RowBitCounter counter{};
    counter.picture = &picture;
    counter.unit = unit;
    counter.dc_values = dc_values.data();
    // Lays out all three components as one interleaved scan.
    const int components[3] = {0, 1, 2};
    engine::LayOutScan(geometry, components, geometry.components, &counter.scan);
    for (int c = 0; c < geometry.components; ++c) {
        const jpeg_component_info& info = cinfo.comp_info[c];
        quantizers[info.quant_tbl_no].Prepare(picture.DctMethod(), cinfo.quant_tbl_ptrs[info.quant_tbl_no]->quantval,
                                              picture.Rounding());
        counter.quantizer[c] = &quantizers[info.quant_tbl_no];
        engine::PriceSymbols(*cinfo.dc_huff_tbl_ptrs[info.dc_tbl_no], *cinfo.ac_huff_tbl_ptrs[info.ac_tbl_no], &costs[c]);
        counter.costs[c] = &costs[c];
    }
    int64_t bits = 0;
    for (auto _ : state) {
        // DC values are coded as differences from the previous block, so last_dc is reset each
        // iteration to make every count start as a fresh scan.
        std::fill(std::begin(counter.last_dc), std::end(counter.last_dc), 0);
        bits = 0;
        for (uint32_t row = 0; row < geometry.imcu_rows; ++row) bits += engine::CountRowOfMcus(&counter, row);
    }
    jpeg_destroy_compress(&cinfo);
    // The bit total is divided by 8 with truncation to report bytes.
    state.counters["bytes"] = static_cast<double>(bits / 8);
    state.SetLabel(unit == engine::VectorUnit::Avx2 ? "AVX2" : unit == engine::VectorUnit::Sse2 ? "SSE2" : "plain C++");
}

// DenseRange(0, 2) runs standard, optimised and progressive in turn.
BENCHMARK(BM_FullCompression)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TransformOnce)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TrialEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TrialMeasure)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TrialLowerBound)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TrialProof)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RowCount)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
