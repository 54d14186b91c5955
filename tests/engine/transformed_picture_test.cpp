/*
 * Checks that a picture transformed once and then encoded per quality gives the same bytes as a
 * complete libjpeg compression of the same rows. Rows go into a PictureTransform in portions
 * between Begin and Finish, and the TransformedPicture it returns is then handed to EncodeTrial
 * for a stream, or to MeasureTrial for a length that may stop early at a byte limit. Each result
 * is compared with testsupport::CompressInFull over many option sets, qualities, row portions and
 * threads. Further tests cover refused sampling with libjpeg's message, steps clamped to what each
 * DCT divides by, and the check that the float and integer DCTs match the library's coefficients.
 */
#include "engine/jpeg/transformed_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/jpeg/dct_reproduction.h"
#include "engine/jpeg/trial_encoder.h"
#include "tests/support/full_compression.h"
#include "tests/support/pictures.h"

namespace {

using engine::DctMethod;
using engine::EncoderOptions;
using engine::TransformedPicture;

// Pixels as a decoder hands them over: packed rows of one or three bytes per pixel.
struct Input {
    // Names the input in failure messages.
    std::string name;
    uint32_t width;
    uint32_t height;
    // 1 for grey, 3 for colour; samples hold width × height × components bytes, row after row.
    int components;
    std::vector<uint8_t> samples;
};

// Keeps all three channels of the test picture as packed RGB.
Input Colour(std::string name, const testsupport::Rgb& picture) {
    return {std::move(name), picture.width, picture.height, 3, picture.pixels};
}

// Keeps only the first channel of each pixel, giving one byte per pixel.
Input Grey(std::string name, const testsupport::Rgb& picture) {
    return {std::move(name), picture.width, picture.height, 1, testsupport::FirstChannel(picture)};
}

// Most of these sides are not multiples of 8, so partial blocks at the right and bottom edges are
// covered, and the 1x1 picture is a single partial block.
std::vector<Input> SmallInputs(bool colour) {
    // Both makers share one signature, so one list serves colour and grey inputs.
    const auto make = colour ? Colour : Grey;
    return {
        make("photo 17x33", testsupport::PhotoLike(17, 33, 3)), make("noise 7x5", testsupport::Noise(7, 5, 4)),
        make("photo 1x1", testsupport::PhotoLike(1, 1)),       make("photo 61x47", testsupport::PhotoLike(61, 47, 5)),
        make("noise 40x24", testsupport::Noise(40, 24, 6)),   make("photo 35x9", testsupport::PhotoLike(35, 9, 8)),
    };
}

// Feeds the rows to a PictureTransform in portions of rows_per_call and returns its
// TransformedPicture, or nullopt at the first refused step; when error is given it receives the
// transform's own message from Begin, WriteRows or Finish.
std::optional<TransformedPicture> Transform(const Input& input, const EncoderOptions& options, uint32_t rows_per_call,
                                            std::string* error = nullptr) {
    engine::PictureTransform transform;
    if (!transform.Begin(input.width, input.height, input.components, options)) {
        if (error) *error = transform.Error();
        return std::nullopt;
    }
    const size_t row_bytes = static_cast<size_t>(input.width) * input.components;
    for (uint32_t row = 0; row < input.height; row += rows_per_call) {
        // The last portion is whatever remains: a height of 33 in portions of 5 gives six calls of
        // 5 rows and one of 3.
        const uint32_t count = std::min(rows_per_call, input.height - row);
        // The offset is formed in size_t, as row_bytes is size_t, so a large picture's byte offset
        // does not wrap in 32 bits.
        if (!transform.WriteRows(input.samples.data() + row * row_bytes, count)) {
            if (error) *error = transform.Error();
            return std::nullopt;
        }
    }
    auto picture = transform.Finish();
    // Finish also reports its own failure, for instance when rows are missing.
    if (!picture && error) *error = transform.Error();
    return picture;
}

// The reference: the same samples and options compressed in one pass by libjpeg, with the stream
// bytes or the error it gave.
testsupport::FullStream Full(const Input& input, const EncoderOptions& options, int quality) {
    return testsupport::CompressInFull(input.samples, input.width, input.height, input.components, options, quality);
}

// Fills the table by repeating the pattern: entry i gets pattern[i % pattern size], so {3, 5, 8}
// gives 3, 5, 8, 3, 5, 8 and so on.
engine::QuantTable Steps(std::initializer_list<int32_t> pattern) {
    engine::QuantTable table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = *(pattern.begin() + i % pattern.size());
    return table;
}

// An option set under test: colour chooses colour or grey inputs, and change edits
// default-constructed EncoderOptions.
struct Setting {
    std::string name;
    bool colour;
    std::function<void(EncoderOptions&)> change;
};

// Each setting starts from default EncoderOptions, so only what its lambda changes differs from
// the defaults.
EncoderOptions Make(const Setting& setting) {
    EncoderOptions options;
    setting.change(options);
    return options;
}

const std::vector<Setting>& Settings() {
    using O = EncoderOptions;
    // Built once on first use and shared by every call.
    static const std::vector<Setting> settings = {
        {"colour standard tables", true, [](O&) {}},
        {"colour optimised tables", true, [](O& o) { o.optimize_coding = true; }},
        {"colour progressive", true, [](O& o) { o.progressive = true; }},
        {"colour progressive and optimised", true, [](O& o) { o.progressive = o.optimize_coding = true; }},
        {"grey standard tables", false, [](O&) {}},
        {"grey optimised tables", false, [](O& o) { o.optimize_coding = true; }},
        {"grey progressive", false, [](O& o) { o.progressive = true; }},
        {"grey sampled 2x2", false, [](O& o) { o.sampling[0] = {2, 2}; }},
        {"grey sampled 4x3, progressive", false, [](O& o) { o.sampling[0] = {4, 3}, o.progressive = true; }},
        {"grey sampled 1x4, optimised", false, [](O& o) { o.sampling[0] = {1, 4}, o.optimize_coding = true; }},
        {"sampling 1x1", true, [](O& o) { o.sampling = {{{1, 1}, {1, 1}, {1, 1}}}; }},
        {"sampling 2x1", true, [](O& o) { o.sampling = {{{2, 1}, {1, 1}, {1, 1}}}; }},
        {"sampling 1x2, optimised", true, [](O& o) { o.sampling = {{{1, 2}, {1, 1}, {1, 1}}}, o.optimize_coding = true; }},
        {"sampling 4x1", true, [](O& o) { o.sampling = {{{4, 1}, {1, 1}, {1, 1}}}; }},
        {"sampling 1x4, progressive", true, [](O& o) { o.sampling = {{{1, 4}, {1, 1}, {1, 1}}}, o.progressive = true; }},
        {"sampling 4x2", true, [](O& o) { o.sampling = {{{4, 2}, {1, 1}, {1, 1}}}; }},
        {"sampling 3x2, optimised", true, [](O& o) { o.sampling = {{{3, 2}, {1, 1}, {1, 1}}}, o.optimize_coding = true; }},
        {"sampling 3x1 with chroma 1x1 and 3x1", true, [](O& o) { o.sampling = {{{3, 1}, {1, 1}, {3, 1}}}; }},
        {"chroma sampled finer than luma", true, [](O& o) { o.sampling = {{{1, 1}, {2, 2}, {1, 2}}}; }},
        {"chroma 2x1 and 1x2, progressive", true,
         [](O& o) { o.sampling = {{{2, 2}, {2, 1}, {1, 2}}}, o.progressive = true; }},
        {"fast integer DCT", true, [](O& o) { o.dct_method = DctMethod::IntegerFast; }},
        {"fast integer DCT, progressive", true, [](O& o) { o.dct_method = DctMethod::IntegerFast, o.progressive = true; }},
        {"fast integer DCT, grey optimised", false,
         [](O& o) { o.dct_method = DctMethod::IntegerFast, o.optimize_coding = true; }},
        {"float DCT", true, [](O& o) { o.dct_method = DctMethod::Float; }},
        {"float DCT, grey progressive", false, [](O& o) { o.dct_method = DctMethod::Float, o.progressive = true; }},
        {"float DCT, optimised 1x1", true,
         [](O& o) { o.dct_method = DctMethod::Float, o.optimize_coding = true, o.sampling[0] = {1, 1}; }},
        {"library default DCT", true, [](O& o) { o.dct_method = DctMethod::LibraryDefault; }},
        {"smoothing 10", true, [](O& o) { o.smoothing = 10; }},
        {"smoothing 100, optimised", true, [](O& o) { o.smoothing = 100, o.optimize_coding = true; }},
        {"smoothing 50 at full size", true, [](O& o) { o.smoothing = 50, o.sampling = {{{1, 1}, {1, 1}, {1, 1}}}; }},
        {"smoothing 70 at 2x1 (not smoothed by libjpeg)", true,
         [](O& o) { o.smoothing = 70, o.sampling = {{{2, 1}, {1, 1}, {1, 1}}}; }},
        {"smoothing 30, grey", false, [](O& o) { o.smoothing = 30; }},
        {"no baseline limit", true, [](O& o) { o.force_baseline = false; }},
        {"no baseline limit, optimised grey", false, [](O& o) { o.force_baseline = false, o.optimize_coding = true; }},
        {"custom tables", true,
         [](O& o) {
             o.custom_tables = true;
             // Steps from 1 to 300 cover 8-bit steps and steps that need a 16-bit table entry.
             o.luminance_table = Steps({3, 5, 8, 12, 1, 40, 255});
             o.chrominance_table = Steps({7, 256, 9, 14, 300});
         }},
        {"custom tables held to what the DCT divides by, optimised", true,
         [](O& o) {
             o.custom_tables = true, o.optimize_coding = true;
             // Zero, negative and over-large steps such as 70000 are included; the trials must
             // still match the full compression byte for byte.
             o.luminance_table = Steps({0, -5, 2, 70000, 1000, 8191, 65535});
             o.chrominance_table = Steps({1, 30000, 4, 16000});
         }},
        {"custom tables, fast DCT, progressive", true,
         [](O& o) {
             // The fast DCT with 16-bit steps in progressive scans.
             o.custom_tables = true, o.progressive = true, o.dct_method = DctMethod::IntegerFast;
             o.luminance_table = Steps({1, 2, 3, 900, 60000});
             o.chrominance_table = Steps({2, 33, 513});
         }},
        {"custom tables, float DCT", true,
         [](O& o) {
             o.custom_tables = true, o.dct_method = DctMethod::Float;
             o.luminance_table = Steps({1, 6, 700, 65535});
             o.chrominance_table = Steps({3, 11});
         }},
        {"custom tables, grey, no baseline limit", false,
         [](O& o) {
             // A grey run uses only the luminance table, so the chrominance table stays at its
             // default.
             o.custom_tables = true, o.force_baseline = false;
             o.luminance_table = Steps({4, 255, 256, 9});
         }},
    };
    return settings;
}

// Below 1 and above 100 libjpeg holds the quality to its range.
const int kQualities[] = {-7, 0, 1, 2, 13, 50, 75, 90, 97, 100, 101, 400};

TEST(TransformedPicture, TrialsAreTheBytesOfAFullCompression) {
    const std::vector<Input> colour = SmallInputs(true);
    const std::vector<Input> grey = SmallInputs(false);
    for (const Setting& setting : Settings()) {
        const EncoderOptions options = Make(setting);
        // A setting without the fast path counts as a failure here, not as a skip, because every
        // setting in the list is expected to have it.
        if (!engine::CanTransformOnce(options)) {
            ADD_FAILURE() << setting.name << ": no fast path on this machine";
            continue;
        }
        for (const Input& input : setting.colour ? colour : grey) {
            std::string error;
            // Five rows per call, so the rows arrive in several portions that do not line up with
            // block rows.
            const auto picture = Transform(input, options, 5, &error);
            ASSERT_TRUE(picture) << setting.name << ", " << input.name << ": " << error;
            for (int quality : kQualities) {
                SCOPED_TRACE(setting.name + ", " + input.name + ", quality " + std::to_string(quality));
                const testsupport::FullStream full = Full(input, options, quality);
                ASSERT_EQ(full.error, "");
                const engine::TrialBytes trial = engine::EncodeTrial(*picture, quality);
                ASSERT_EQ(trial.error, "");
                // The trial stream must equal the full compression's bytes exactly, for every
                // quality, including those outside 1 to 100.
                ASSERT_EQ(trial.bytes, full.bytes);
                const engine::TrialLength size = engine::MeasureTrial(*picture, quality);
                EXPECT_EQ(size.error, "");
                // With no byte limit, the measurement never stops early, so it must be the exact
                // length and never a lower bound.
                EXPECT_FALSE(size.at_least);
                EXPECT_EQ(size.bytes, full.bytes.size());
            }
        }
    }
}

TEST(TransformedPicture, RefusesTheSamplingLibjpegRefusesWithItsMessage) {
    using O = EncoderOptions;
    // Factors of 0, above 4 or negative are refused outright; 3x3 luminance makes 9 + 1 + 1 = 11
    // blocks per MCU, 4x4 makes 18, and three 2x2 pairs make 12, each above the ten an MCU may
    // hold.
    const std::vector<Setting> refused = {
        {"zero factor", true, [](O& o) { o.sampling[1] = {0, 1}; }},
        {"factor above 4", true, [](O& o) { o.sampling[0] = {5, 1}; }},
        {"negative factor, grey", false, [](O& o) { o.sampling[0] = {2, -1}; }},
        {"11 blocks per MCU", true, [](O& o) { o.sampling[0] = {3, 3}; }},
        {"18 blocks per MCU, progressive", true, [](O& o) { o.sampling[0] = {4, 4}, o.progressive = true; }},
        {"12 blocks per MCU with chroma", true, [](O& o) { o.sampling = {{{2, 2}, {2, 2}, {2, 2}}}; }},
    };
    for (const Setting& setting : refused) {
        const Input input = setting.colour ? Colour("photo", testsupport::PhotoLike(20, 12))
                                           : Grey("photo", testsupport::PhotoLike(20, 12));
        const EncoderOptions options = Make(setting);
        const testsupport::FullStream full = Full(input, options, 75);
        // Confirms the full compression really fails, so the comparison of messages below means
        // something.
        ASSERT_NE(full.error, "") << setting.name;
        std::string error;
        // The transform must fail as well, at Begin, WriteRows or Finish, and give the full
        // compression's error text.
        EXPECT_FALSE(Transform(input, options, 4, &error)) << setting.name;
        EXPECT_EQ(error, full.error) << setting.name;
    }
}

TEST(TransformedPicture, RowsMayComeInAnyPortions) {
    const Input input = Colour("photo", testsupport::PhotoLike(29, 37, 9));
    EncoderOptions options;
    options.smoothing = 40;  // libjpeg then reads rows ahead
    // All rows in one call give the reference stream at quality 80.
    const auto whole = Transform(input, options, input.height);
    ASSERT_TRUE(whole);
    const std::vector<uint8_t> expected = engine::EncodeTrial(*whole, 80).bytes;
    // With the default 4:2:0 sampling an MCU is 16 rows tall, so portions of 16 and 17 land on and
    // just past its boundary, while 1, 2 and 7 split it.
    for (uint32_t portion : {1u, 2u, 7u, 16u, 17u}) {
        const auto picture = Transform(input, options, portion);
        ASSERT_TRUE(picture) << portion;
        EXPECT_EQ(engine::EncodeTrial(*picture, 80).bytes, expected) << portion;
    }
}

TEST(TransformedPicture, RowsMustMatchThePicture) {
    const Input input = Grey("photo", testsupport::PhotoLike(8, 8));
    engine::PictureTransform transform;
    // WriteRows and Finish both fail before any Begin.
    EXPECT_FALSE(transform.WriteRows(input.samples.data(), 1));
    EXPECT_FALSE(transform.Finish());

    ASSERT_TRUE(transform.Begin(8, 8, 1, {}));
    ASSERT_TRUE(transform.WriteRows(input.samples.data(), 5));
    // Five rows are in, so four more would make nine rows for a height of eight.
    EXPECT_FALSE(transform.WriteRows(input.samples.data(), 4)) << "one row too many";
    EXPECT_NE(transform.Error(), "");

    // Begin starts afresh after a failure, so the same object is used again.
    ASSERT_TRUE(transform.Begin(8, 8, 1, {}));
    ASSERT_TRUE(transform.WriteRows(input.samples.data(), 7));
    // Finish refuses a picture short of its height.
    EXPECT_FALSE(transform.Finish()) << "one row missing";

    ASSERT_TRUE(transform.Begin(8, 8, 1, {}));
    ASSERT_TRUE(transform.WriteRows(input.samples.data(), 8));
    EXPECT_TRUE(transform.Finish());

    // A zero width, and four components, are refused at Begin.
    EXPECT_FALSE(transform.Begin(0, 8, 1, {}));
    EXPECT_FALSE(transform.Begin(8, 8, 4, {}));
}

TEST(TransformedPicture, KeepsSixteenBitsPerIntegerCoefficient) {
    // 33x17 at 4:2:0: luminance needs ceil(33/8) × ceil(17/8) = 5 × 3 = 15 blocks, and each
    // chrominance plane of 17x9 needs 3 × 2 = 6.
    const Input input = Colour("photo", testsupport::PhotoLike(33, 17));  // 4:2:0: luma 5x3 blocks, chroma 3x2
    const auto picture = Transform(input, {}, 8);
    ASSERT_TRUE(picture);
    // (15 + 6 + 6) blocks × 64 coefficients × 2 bytes = 3456 bytes.
    EXPECT_EQ(picture->CoefficientBytes(), (15u + 6u + 6u) * 64u * 2u);
}

// A byte limit derived from the true stream size, and whether the measurement is expected to
// report at least that limit instead of an exact length.
struct Limit {
    std::string name;
    std::function<uint64_t(uint64_t size)> of_size;
    bool at_least;
};

TEST(TrialEncoder, MeasuresExactlyBelowTheLimitAndAtLeastFromIt) {
    const std::vector<Limit> limits = {
        {"one past the size", [](uint64_t size) { return size + 1; }, false},
        {"far past the size", [](uint64_t size) { return size * 3; }, false},
        {"the size", [](uint64_t size) { return size; }, true},
        {"one short of the size", [](uint64_t size) { return size - 1; }, true},
        {"one byte", [](uint64_t) { return uint64_t{1}; }, true},
        {"half the size", [](uint64_t size) { return size / 2; }, true},
    };
    const Input input = Colour("photo", testsupport::PhotoLike(70, 50, 2));
    for (bool progressive : {false, true}) {
        EncoderOptions options;
        options.progressive = progressive;
        const auto picture = Transform(input, options, 16);
        ASSERT_TRUE(picture);
        for (int quality : {20, 85}) {
            // The true length, from a complete trial stream at this quality.
            const uint64_t size = engine::EncodeTrial(*picture, quality).bytes.size();
            for (const Limit& limit : limits) {
                SCOPED_TRACE(limit.name + (progressive ? ", progressive" : ", sequential") + ", quality " +
                             std::to_string(quality));
                const uint64_t bytes = limit.of_size(size);
                const engine::TrialLength measured = engine::MeasureTrial(*picture, quality, bytes);
                EXPECT_EQ(measured.at_least, limit.at_least);
                // A reached limit gives a length between the limit and the true size: for a size
                // of 1000 and a limit of 500, anything from 500 to 1000.
                if (limit.at_least) {
                    EXPECT_GE(measured.bytes, bytes);
                    EXPECT_LE(measured.bytes, size);
                } else {
                    EXPECT_EQ(measured.bytes, size);
                }
                // Progressive trials are never decided by the bound.
                if (progressive) {
                    EXPECT_FALSE(measured.by_bound);
                }
            }
        }
    }
}

// Header, codes and end marker are counted exactly, so the bound is the stream less its stuffed
// zero bytes, and it decides alone whenever it reaches the limit.
TEST(TrialEncoder, SequentialBoundIsTheStreamLessItsStuffing) {
    using O = EncoderOptions;
    const std::vector<Setting> sequential = {
        {"colour standard tables", true, [](O&) {}},
        {"colour optimised tables", true, [](O& o) { o.optimize_coding = true; }},
        {"grey standard tables", false, [](O&) {}},
        {"grey optimised, fast DCT", false, [](O& o) { o.optimize_coding = true, o.dct_method = DctMethod::IntegerFast; }},
        {"colour 1x1, no baseline limit", true,
         [](O& o) { o.sampling = {{{1, 1}, {1, 1}, {1, 1}}}, o.force_baseline = false; }},
        {"colour 4x2, float DCT", true, [](O& o) { o.sampling[0] = {4, 2}, o.dct_method = DctMethod::Float; }},
        {"custom 16-bit tables", true,
         [](O& o) {
             o.custom_tables = true;
             o.luminance_table = Steps({2, 300, 5});
             o.chrominance_table = Steps({9, 1});
         }},
    };
    // Only sequential option sets are listed: this test expects every measurement at a limit of 1
    // to be decided by the bound.
    for (const Setting& setting : sequential) {
        const EncoderOptions options = Make(setting);
        for (const Input& input : {setting.colour ? Colour("noise", testsupport::Noise(45, 30, 3))
                                                  : Grey("noise", testsupport::Noise(45, 30, 3)),
                                   setting.colour ? Colour("photo", testsupport::PhotoLike(64, 40, 4))
                                                  : Grey("photo", testsupport::PhotoLike(64, 40, 4))}) {
            const auto picture = Transform(input, options, 9);
            ASSERT_TRUE(picture);
            for (int quality : {1, 30, 75, 100}) {
                SCOPED_TRACE(setting.name + ", " + input.name + ", quality " + std::to_string(quality));
                const std::vector<uint8_t> stream = engine::EncodeTrial(*picture, quality).bytes;
                ASSERT_FALSE(stream.empty());
                const auto measure = [&](uint64_t limit) {
                    // CountFirst::Always makes the bound get counted before any encoding, even for
                    // standard tables.
                    return engine::MeasureTrial(*picture, quality, limit, engine::CountFirst::Always);
                };
                // A limit of 1 is always reached, so the bound decides and returns its count as
                // the length.
                const engine::TrialLength bound = measure(1);
                ASSERT_TRUE(bound.by_bound);
                // The bound is the stream less the zero bytes stuffed after 0xFF in the entropy
                // data: a 5000-byte stream with 12 stuffed bytes gives a bound of 4988.
                EXPECT_EQ(bound.bytes + testsupport::StuffedBytes(stream), stream.size());

                // A limit equal to the bound is still reached by it.
                const engine::TrialLength at_bound = measure(bound.bytes);
                EXPECT_TRUE(at_bound.by_bound);
                EXPECT_EQ(at_bound.bytes, bound.bytes);
                // One byte more is past what the bound can show, so the trial is measured by
                // encoding; the length is a lower bound exactly when stuffing made the stream
                // longer than the bound, as 5000 > 4988 would.
                const engine::TrialLength past_bound = measure(bound.bytes + 1);
                EXPECT_FALSE(past_bound.by_bound);
                EXPECT_EQ(past_bound.at_least, stream.size() > bound.bytes);

                // By default only optimised tables are counted first: their counts build the tables.
                EXPECT_EQ(engine::MeasureTrial(*picture, quality, 1).by_bound, options.optimize_coding);
            }
        }
    }
}

TEST(TrialEncoder, TrialsOfOnePictureRunTogether) {
    const Input input = Colour("photo", testsupport::PhotoLike(90, 70, 12));
    for (bool progressive : {false, true}) {
        EncoderOptions options;
        options.progressive = progressive;
        // Sequential runs use optimised tables and progressive runs do not, so both kinds of trial
        // run at once.
        options.optimize_coding = !progressive;
        const auto picture = Transform(input, options, 32);
        ASSERT_TRUE(picture);
        const std::vector<int> qualities = {10, 30, 50, 70, 80, 90, 95, 100};
        std::vector<std::vector<uint8_t>> expected;
        // References are made before the threads start, from full compressions on this thread.
        for (int quality : qualities) expected.push_back(Full(input, options, quality).bytes);

        std::vector<std::vector<uint8_t>> streams(qualities.size());
        std::vector<engine::TrialLength> sizes(qualities.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < qualities.size(); ++i) {
            // All threads read the same picture; each writes only its own slot of streams and
            // sizes, so the results need no lock.
            threads.emplace_back([&, i] {
                for (int round = 0; round < 5; ++round) {
                    streams[i] = engine::EncodeTrial(*picture, qualities[i]).bytes;
                    // The limit equals the true size, so every measurement must report at least
                    // that limit.
                    sizes[i] = engine::MeasureTrial(*picture, qualities[i], expected[i].size());
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (size_t i = 0; i < qualities.size(); ++i) {
            EXPECT_EQ(streams[i], expected[i]) << qualities[i];
            EXPECT_TRUE(sizes[i].at_least) << qualities[i];
        }
    }
}

// libjpeg computes the slow DCT's divisor as the step times 8 in 16 bits, and the fast DCT's as the
// step times its scale factors: a larger step would wrap, or divide by zero at a multiple of 8192.
// Such steps are held to the largest each DCT can divide by, in both paths alike.
TEST(TrialEncoder, StepsLibjpegCannotDivideByAreHeldToTheLargestItCan) {
    // A step past the largest divisor, the DCT method used, and the step expected in the stream's
    // quantisation table.
    struct Case {
        DctMethod method;
        int32_t step;
        unsigned stored;
    } cases[] = {{DctMethod::IntegerSlow, 8192, 8191},
                 {DctMethod::IntegerSlow, 49152, 8191},
                 {DctMethod::LibraryDefault, 16384, 8191},
                 {DctMethod::IntegerFast, 8192, 5906},
                 {DctMethod::Float, 65536, 65535}};
    const Input input = Grey("photo", testsupport::PhotoLike(16, 16));
    for (const Case& c : cases) {
        EncoderOptions options;
        options.dct_method = c.method;
        options.custom_tables = true;
        // The pattern {step, 16} puts the step in the table's first entry, which is the one read
        // back after decoding.
        options.luminance_table = Steps({c.step, 16});
        const auto picture = Transform(input, options, 16);
        ASSERT_TRUE(picture);
        const engine::TrialBytes stream = engine::EncodeTrial(*picture, 75);
        ASSERT_EQ(stream.error, "") << c.step;
        // The step written into the stream must be the held value, not the requested one.
        EXPECT_EQ(testsupport::DecodeJpeg(stream.bytes).luma_table.at(0), c.stored) << c.step;
        // The measured length must still agree with the clamped stream.
        EXPECT_EQ(engine::MeasureTrial(*picture, 75).bytes, stream.bytes.size()) << c.step;
    }
}

// The float quantiser of the library rounds to nearest-even with its SIMD routine and half up
// without it; the check against the library must find exactly one of them, or the fast path is
// refused for the float DCT.
TEST(DctReproduction, FloatRoundingIsFoundByComparingWithTheLibrary) {
    // Each rounding is tried against the library's own float coefficients.
    const bool nearest = engine::ReproducesLibraryCoefficients(JDCT_FLOAT, engine::FloatRounding::NearestEven);
    const bool half_up = engine::ReproducesLibraryCoefficients(JDCT_FLOAT, engine::FloatRounding::HalfUp);
    EXPECT_NE(nearest, half_up) << "the probe picture does not tell the two roundings apart";
    const engine::DctReproduction& library = engine::LibraryDctReproduction();
    // Float support is on exactly when one of the two roundings reproduces the library.
    EXPECT_EQ(library.floating, nearest || half_up);
    if (library.floating) {
        EXPECT_EQ(library.float_rounding,
                  nearest ? engine::FloatRounding::NearestEven : engine::FloatRounding::HalfUp);
    }
    EncoderOptions options;
    options.dct_method = DctMethod::Float;
    // The float DCT gets the fast path only when the library's rounding was found.
    EXPECT_EQ(engine::CanTransformOnce(options), library.floating);
}

TEST(DctReproduction, IntegerMethodsAreReproduced) {
    EXPECT_TRUE(engine::ReproducesLibraryCoefficients(JDCT_ISLOW, engine::FloatRounding::NearestEven));
    EXPECT_TRUE(engine::ReproducesLibraryCoefficients(JDCT_IFAST, engine::FloatRounding::NearestEven));
    // All three integer methods, the library default among them, always have the fast path.
    for (DctMethod method : {DctMethod::IntegerSlow, DctMethod::IntegerFast, DctMethod::LibraryDefault}) {
        EncoderOptions options;
        options.dct_method = method;
        EXPECT_TRUE(engine::CanTransformOnce(options));
    }
}

}  // namespace
