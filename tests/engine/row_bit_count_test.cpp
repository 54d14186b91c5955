// Bits counted row by row from a transformed picture against the streams libjpeg codes, on every
// vector unit this machine runs, and the trials that stop by that count.

#include "engine/jpeg/row_bit_count.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/jpeg/encoder_setup.h"
#include "engine/jpeg/trial_encoder.h"
#include "tests/support/full_compression.h"
#include "tests/support/pictures.h"

namespace {

using engine::DctMethod;
using engine::EncoderOptions;
using engine::VectorUnit;

struct Setting {
    std::string name;
    bool colour;
    std::function<void(EncoderOptions&)> change;
};

engine::QuantTable Steps(std::initializer_list<int32_t> pattern) {
    engine::QuantTable table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = *(pattern.begin() + i % pattern.size());
    return table;
}

// Sequential scans with libjpeg's standard tables: what the count takes on.
const std::vector<Setting>& Settings() {
    using O = EncoderOptions;
    static const std::vector<Setting> settings = {
        {"colour 2x2", true, [](O&) {}},
        {"grey", false, [](O&) {}},
        {"grey sampled 2x2", false, [](O& o) { o.sampling[0] = {2, 2}; }},
        {"sampling 1x1", true, [](O& o) { o.sampling = {{{1, 1}, {1, 1}, {1, 1}}}; }},
        {"sampling 4x2", true, [](O& o) { o.sampling = {{{4, 2}, {1, 1}, {1, 1}}}; }},
        {"sampling 3x1 with chroma 1x1 and 3x1", true, [](O& o) { o.sampling = {{{3, 1}, {1, 1}, {3, 1}}}; }},
        {"chroma sampled finer than luma", true, [](O& o) { o.sampling = {{{1, 1}, {2, 2}, {1, 2}}}; }},
        // Steps the fast DCT divides by 1 take the quantiser that is not in lanes.
        {"fast integer DCT", true, [](O& o) { o.dct_method = DctMethod::IntegerFast; }},
        {"float DCT", true, [](O& o) { o.dct_method = DctMethod::Float; }},
        {"smoothing 40", true, [](O& o) { o.smoothing = 40; }},
        {"no baseline limit", true, [](O& o) { o.force_baseline = false; }},
        {"custom tables", true,
         [](O& o) {
             o.custom_tables = true;
             o.luminance_table = Steps({1, 5, 8, 12, 1, 40, 255, 8191});
             o.chrominance_table = Steps({7, 256, 1, 14, 300});
         }},
    };
    return settings;
}

struct Input {
    std::string name;
    testsupport::Rgb pixels;
};

std::vector<Input> Inputs() {
    return {{"photo 61x47", testsupport::PhotoLike(61, 47, 5)},
            {"noise 40x24", testsupport::Noise(40, 24, 6)},
            {"photo 9x70", testsupport::PhotoLike(9, 70, 2)}};
}

std::optional<engine::TransformedPicture> Transform(const Input& input, bool colour, const EncoderOptions& options) {
    const std::vector<uint8_t> samples = colour ? input.pixels.pixels : testsupport::FirstChannel(input.pixels);
    engine::PictureTransform transform;
    const int components = colour ? 3 : 1;
    if (!transform.Begin(input.pixels.width, input.pixels.height, components, options)) return std::nullopt;
    if (!transform.WriteRows(samples.data(), input.pixels.height)) return std::nullopt;
    return transform.Finish();
}

// The quantisers and symbol costs of one quality, from a compress object set up as a trial sets
// it up, and a counter over them.
struct Counting {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    engine::BlockQuantizer quantizers[NUM_QUANT_TBLS];
    engine::SymbolCosts costs[3];
    engine::RowBitCounter counter{};
    std::vector<int16_t> dc_values;

    Counting(const engine::TransformedPicture& picture, int quality, VectorUnit unit)
        : dc_values(engine::DcValuesNeeded(picture.Geometry())) {
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_compress(&cinfo);
        const engine::PictureGeometry& geometry = picture.Geometry();
        engine::SetInputFormat(&cinfo, geometry.width, geometry.height, geometry.components);
        engine::ApplyEncoderOptions(&cinfo, picture.Options(), quality);
        counter.picture = &picture;
        counter.unit = unit;
        counter.dc_values = dc_values.data();
        const int components[3] = {0, 1, 2};
        EXPECT_TRUE(engine::LayOutScan(geometry, components, geometry.components, &counter.scan));
        for (int c = 0; c < geometry.components; ++c) {
            const jpeg_component_info& info = cinfo.comp_info[c];
            engine::BlockQuantizer& quantizer = quantizers[info.quant_tbl_no];
            EXPECT_TRUE(quantizer.Prepare(picture.DctMethod(), cinfo.quant_tbl_ptrs[info.quant_tbl_no]->quantval,
                                          picture.Rounding()));
            counter.quantizer[c] = &quantizer;
            engine::PriceSymbols(*cinfo.dc_huff_tbl_ptrs[info.dc_tbl_no], *cinfo.ac_huff_tbl_ptrs[info.ac_tbl_no], &costs[c]);
            counter.costs[c] = &costs[c];
        }
    }
    ~Counting() { jpeg_destroy_compress(&cinfo); }

    int64_t Total() {
        int64_t bits = 0;
        for (uint32_t row = 0; row < counter.picture->Geometry().imcu_rows; ++row) {
            const int64_t row_bits = engine::CountRowOfMcus(&counter, row);
            if (row_bits < 0) return -1;
            bits += row_bits;
        }
        return bits;
    }
};

// The bytes of a single-scan stream before its coded data: markers up to the end of the scan header.
size_t HeaderBytes(const std::vector<uint8_t>& stream) {
    size_t at = 2;
    while (at + 4 <= stream.size()) {
        const uint8_t marker = stream[at + 1];
        at += 2 + (static_cast<size_t>(stream[at + 2]) << 8 | stream[at + 3]);
        if (marker == 0xDA) break;
    }
    return at;
}

std::vector<VectorUnit> Units() {
    std::vector<VectorUnit> units;
    for (VectorUnit unit : {VectorUnit::Portable, VectorUnit::Sse2, VectorUnit::Avx2}) {
        if (engine::CanRun(unit)) units.push_back(unit);
    }
    return units;
}

const char* Name(VectorUnit unit) {
    switch (unit) {
        case VectorUnit::Portable: return "portable";
        case VectorUnit::Sse2: return "SSE2";
        case VectorUnit::Avx2: return "AVX2";
    }
    return "?";
}

// The coded data of the stream, padded to whole bytes and less its stuffing, is the rows' bits.
TEST(TrialEncoderRowCount, RowsAddUpToTheCodedDataOfTheStream) {
    for (const Setting& setting : Settings()) {
        EncoderOptions options;
        setting.change(options);
        for (const Input& input : Inputs()) {
            const auto picture = Transform(input, setting.colour, options);
            ASSERT_TRUE(picture) << setting.name;
            for (int quality : {1, 30, 75, 97, 100}) {
                const std::vector<uint8_t> stream = engine::EncodeTrial(*picture, quality).bytes;
                ASSERT_FALSE(stream.empty());
                const size_t coded = stream.size() - HeaderBytes(stream) - 2 - testsupport::StuffedBytes(stream);
                for (VectorUnit unit : Units()) {
                    SCOPED_TRACE(setting.name + ", " + input.name + ", quality " + std::to_string(quality) + ", " + Name(unit));
                    Counting counting(*picture, quality, unit);
                    const int64_t bits = counting.Total();
                    ASSERT_GE(bits, 0);
                    EXPECT_EQ(static_cast<size_t>((bits + 7) / 8), coded);
                }
            }
        }
    }
}

// Every vector unit quantises a row of blocks to the same values, in lanes or not (steps the fast
// DCT divides by 1).
TEST(TrialEncoderRowCount, EveryUnitQuantisesAlike) {
    for (DctMethod method : {DctMethod::IntegerSlow, DctMethod::IntegerFast}) {
        EncoderOptions options;
        options.dct_method = method;
        const auto picture = Transform(Inputs()[1], true, options);
        ASSERT_TRUE(picture);
        const engine::ComponentGeometry& luma = picture->Geometry().component[0];
        const size_t blocks = static_cast<size_t>(luma.width_in_blocks) * luma.height_in_blocks;
        for (int quality : {100, 50, 3}) {
            Counting counting(*picture, quality, VectorUnit::Portable);
            std::vector<JCOEF> expected(blocks * DCTSIZE2);
            counting.counter.quantizer[0]->QuantizeBlocks(picture->IntegerBlocks(0), expected.data(), blocks,
                                                          VectorUnit::Portable);
            for (VectorUnit unit : Units()) {
                std::vector<JCOEF> quantized(blocks * DCTSIZE2);
                counting.counter.quantizer[0]->QuantizeBlocks(picture->IntegerBlocks(0), quantized.data(), blocks, unit);
                EXPECT_EQ(quantized, expected) << Name(unit) << ", quality " << quality;
            }
        }
    }
}

// A symbol that the tables cannot code leaves the count to the coder, which alone says what
// becomes of it.
TEST(TrialEncoderRowCount, ASymbolWithoutACodeIsNotCounted) {
    const auto picture = Transform(Inputs()[1], true, {});
    ASSERT_TRUE(picture);
    Counting counting(*picture, 90, engine::FastestVectorUnit());
    ASSERT_GT(counting.Total(), 0);
    // Only end of block and one run-free value of one bit: the noise needs far more.
    JHUFF_TBL scarce{};
    scarce.bits[2] = 2;
    scarce.huffval[0] = 0x00;
    scarce.huffval[1] = 0x01;
    JHUFF_TBL dc{};
    dc.bits[4] = 12;
    for (int size = 0; size < 12; ++size) dc.huffval[size] = static_cast<UINT8>(size);
    engine::PriceSymbols(dc, scarce, &counting.costs[0]);
    EXPECT_EQ(counting.Total(), -1);
}

// A measure that counts up to the limit: exact below it, at least the limit from the point where
// the count alone proves it, and coded between that point and the stream's size.
TEST(TrialEncoderRowCount, MeasuresStopAtTheLimitOnceTheCountReachesIt) {
    const Input input{"photo 70x50", testsupport::PhotoLike(70, 50, 2)};
    for (bool colour : {true, false}) {
        const auto picture = Transform(input, colour, {});
        ASSERT_TRUE(picture);
        for (int quality : {20, 85}) {
            const std::vector<uint8_t> stream = engine::EncodeTrial(*picture, quality).bytes;
            const uint64_t size = stream.size();
            const uint64_t bound = size - testsupport::StuffedBytes(stream);
            const auto measure = [&](uint64_t limit) {
                return engine::MeasureTrial(*picture, quality, limit, engine::CountFirst::ToTheLimit);
            };
            for (uint64_t limit : {uint64_t{1}, size / 3, bound}) {
                SCOPED_TRACE(std::string(colour ? "colour" : "grey") + ", quality " + std::to_string(quality) +
                             ", limit " + std::to_string(limit));
                const engine::TrialLength measured = measure(limit);
                EXPECT_TRUE(measured.at_least);
                EXPECT_TRUE(measured.by_bound);
                EXPECT_EQ(measured.bytes, limit);
            }
            if (bound < size) {
                const engine::TrialLength coded = measure(bound + 1);
                EXPECT_TRUE(coded.at_least);
                EXPECT_FALSE(coded.by_bound);
            }
            const engine::TrialLength whole = measure(size + 1);
            EXPECT_FALSE(whole.at_least);
            EXPECT_EQ(whole.bytes, size);
        }
    }
}

}  // namespace
