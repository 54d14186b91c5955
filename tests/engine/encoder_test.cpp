/*
 * Tests the JPEG encoder by running EncodeJpeg and MeasureJpeg on prepared pictures and checking
 * the streams. Each stream is either decoded back or compared byte for byte with cjpeg's output on
 * the same pixels. EncoderOptionsFromSettings turns the settings structs into encoder options, and
 * each test changes one setting of the defaults. The tests cover the grey conversion, quality
 * clamping, the four coding modes, custom quantizer tables and sampling that libjpeg rejects. They
 * also check that a measured size matches the encoded length and that a missing picture fails.
 */
#include "engine/jpeg/encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "engine/settings.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Prepared;
using testsupport::Rgb;
using testsupport::TempDir;

// Omitted arguments give the default settings, so Options() is the default encoder and Options({},
// adv) changes only the advanced settings.
engine::EncoderOptions Options(const engine::OptionSettings& option = engine::DefaultOptionSettings(),
                               const engine::AdvOptionSettings& adv = engine::DefaultAdvOptionSettings()) {
    return engine::EncoderOptionsFromSettings(option, adv);
}

// A failure is recorded without stopping the test, and the bytes are still returned; a failed
// encode has empty bytes.
std::vector<uint8_t> Encode(const engine::PreparedPicture& picture, const engine::EncoderOptions& options, int quality) {
    engine::EncodedStream stream = engine::EncodeJpeg(picture, options, quality);
    EXPECT_TRUE(stream.ok) << stream.error;
    return stream.bytes;
}

// libjpeg-turbo's own cjpeg on the same pixels: an independent witness of every byte.
std::vector<uint8_t> Cjpeg(const TempDir& dir, const Rgb& picture, const std::string& arguments) {
    // Every call rewrites in.ppm and cjpeg.jpg in the same directory, so a loop of calls reuses
    // the two files.
    testsupport::WritePpm(dir / "in.ppm", picture);
    const std::string out = dir / "cjpeg.jpg";
    const std::string command = std::string(TESSAVO_CJPEG) + " " + arguments + " -outfile " + out + " " + (dir / "in.ppm");
    // A nonzero exit status is recorded, but the output file is still read so the comparison can
    // report its own mismatch.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return testsupport::ReadFile(out);
}

TEST(GreyValue, TruncatesTheWeightedSum) {
    struct Case {
        uint8_t r, g, b, grey;
    } cases[] = {
        {128, 128, 128, 127}, {255, 255, 255, 255}, {1, 1, 1, 0},    {100, 100, 100, 100},
        {0, 0, 0, 0},         {255, 0, 0, 76},      {0, 255, 0, 149}, {0, 0, 255, 29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::GreyValue(c.r, c.g, c.b), c.grey) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Red and blue weigh very differently (0.299 and 0.114), so a picture prepared with its channels
// in the wrong order shows at once: pure red must become 76, pure blue 29, and so in the stream.
TEST(PreparedPicture, GreyTakesRedAndBlueWithTheirOwnWeights) {
    for (const auto& [red, blue, grey] : {std::tuple{255, 0, 76}, std::tuple{0, 255, 29}}) {
        const Rgb picture = testsupport::Solid(16, 8, static_cast<uint8_t>(red), 0, static_cast<uint8_t>(blue));
        // The second argument asks for a grey picture, which must have a single component.
        const engine::PreparedPicture prepared = Prepared(picture, true);
        ASSERT_EQ(prepared.components, 1);
        for (uint32_t i = 0; i < 16 * 8; ++i) ASSERT_EQ(prepared.samples[i], grey) << "red " << red << " blue " << blue;
        // A solid picture codes only flat blocks, so at quality 100 the decoded samples must equal
        // the grey exactly.
        const auto decoded = testsupport::DecodeJpeg(Encode(prepared, Options(), 100));
        ASSERT_EQ(decoded.components, 1);
        for (uint8_t value : decoded.samples) ASSERT_EQ(value, grey);
    }
}

TEST(PreparedPicture, ColourKeepsThePixelsItIsGiven) {
    const Rgb picture = testsupport::PhotoLike(7, 5);
    const engine::PreparedPicture prepared = Prepared(picture);
    ASSERT_EQ(prepared.components, 3);
    // 7 × 5 with three components is 105 bytes; the prepared samples must keep the given
    // interleaved order unchanged.
    EXPECT_EQ(std::vector<uint8_t>(prepared.samples.get(), prepared.samples.get() + picture.pixels.size()), picture.pixels);
}

// Grey 128 becomes 127 in the preparation, as in GreyValue, and the stream carries that value
// through unchanged.
TEST(Encoder, GreyPictureCodesNeutralGreyOneStepDarker) {
    const auto decoded =
        testsupport::DecodeJpeg(Encode(Prepared(testsupport::Solid(16, 16, 128, 128, 128), true), Options(), 100));
    ASSERT_EQ(decoded.components, 1);
    for (uint8_t value : decoded.samples) ASSERT_EQ(value, 127);
}

TEST(Encoder, GreyWithLumaSampling2x2IsAValidOneComponentJpeg) {
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    // The 33 × 17 size is no multiple of the sampling blocks, so the decoder must still return
    // exactly 33 × 17 samples.
    adv.DownsamplingY = {2, 2};
    const auto decoded =
        testsupport::DecodeJpeg(Encode(Prepared(testsupport::PhotoLike(33, 17), true), Options({}, adv), 80));
    EXPECT_EQ(decoded.components, 1);
    EXPECT_EQ(decoded.samples.size(), 33u * 17u);
}

// The default settings are libjpeg's own defaults with baseline tables, so cjpeg is an
// independent witness of every byte.
TEST(Encoder, DefaultSettingsMatchCjpegBaselineByteForByte) {
    TempDir dir;
    const Rgb picture = testsupport::PhotoLike(67, 45, 7);
    const engine::PreparedPicture prepared = Prepared(picture);
    // The qualities include both ends of libjpeg's range, 1 and 100.
    for (int quality : {1, 10, 50, 75, 90, 100}) {
        EXPECT_EQ(Encode(prepared, Options(), quality), Cjpeg(dir, picture, "-baseline -quality " + std::to_string(quality)))
            << "quality " << quality;
    }
}

// Each DCT method and the smoothing must reach libjpeg as what they say: cjpeg with the same
// choice gives the same bytes.
TEST(Encoder, DctMethodsAndSmoothingMatchCjpegWithTheSameChoice) {
    TempDir dir;
    const Rgb picture = testsupport::PhotoLike(64, 48, 3);
    const engine::PreparedPicture prepared = Prepared(picture);
    const struct {
        engine::DctMethodIndex method;
        int32_t smoothing;
        const char* arguments;
    } cases[] = {
        {engine::kDctFloat, 0, "-dct float"},
        {engine::kDctIntegerSlow, 0, "-dct int"},
        {engine::kDctIntegerFast, 0, "-dct fast"},
        {engine::kDctIntegerSlow, 60, "-dct int -smooth 60"},
    };
    for (const auto& c : cases) {
        engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
        adv.DCTMethod = c.method;
        // Smoothing 60 is matched by cjpeg's "-smooth 60", together with the slow integer DCT.
        adv.SmoothingLevel = c.smoothing;
        EXPECT_EQ(Encode(prepared, Options({}, adv), 90), Cjpeg(dir, picture, std::string(c.arguments) + " -baseline -quality 90"))
            << c.arguments;
    }
}

TEST(Encoder, QualityBelowOneCompressesLikeOne) {
    const engine::PreparedPicture prepared = Prepared(testsupport::PhotoLike(40, 30));
    const std::vector<uint8_t> at_one = Encode(prepared, Options(), 1);
    // Quality -5 and quality 0 must both give the bytes of quality 1.
    EXPECT_EQ(Encode(prepared, Options(), -5), at_one);
    EXPECT_EQ(Encode(prepared, Options(), 0), at_one);
}

TEST(Encoder, ModesGiveTheirCodingAndBothProgressiveModesAreIdentical) {
    const engine::PreparedPicture prepared = Prepared(testsupport::PhotoLike(64, 64));
    std::vector<uint8_t> streams[4];
    // Modes 0 to 3 are cast straight to CompModeIndex. Modes 1 and 3 must give the same
    // progressive stream, while 0 and 2 stay sequential.
    for (int mode = 0; mode < 4; ++mode) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        option.CompMode = static_cast<engine::CompModeIndex>(mode);
        streams[mode] = Encode(prepared, Options(option), 85);
    }
    EXPECT_EQ(streams[1], streams[3]);
    EXPECT_TRUE(testsupport::DecodeJpeg(streams[1]).progressive);
    EXPECT_FALSE(testsupport::DecodeJpeg(streams[0]).progressive);
    EXPECT_FALSE(testsupport::DecodeJpeg(streams[2]).progressive);
    EXPECT_LT(streams[2].size(), streams[0].size());  // optimised tables
}

TEST(Encoder, CustomTablesMakeQualityIrrelevantAndAreHeldToWhatTheDctCanDivideBy) {
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    adv.CustomQuantizerTable = 1;
    // Out-of-range entries: 0 and -5 must become 1, and 70000 must be capped. Entry 3 is left as
    // it is and reads back as 16.
    adv.QuantizerTableY[0] = 0;
    adv.QuantizerTableY[1] = -5;
    adv.QuantizerTableY[2] = 70000;
    const engine::PreparedPicture prepared = Prepared(testsupport::PhotoLike(48, 48));
    const std::vector<uint8_t> at_100 = Encode(prepared, Options({}, adv), 100);
    // With custom tables, the qualities 0, 1, 50 and 99 all give the bytes of quality 100.
    for (int quality : {0, 1, 50, 99}) EXPECT_EQ(Encode(prepared, Options({}, adv), quality), at_100) << quality;
    const auto decoded = testsupport::DecodeJpeg(at_100);
    ASSERT_GE(decoded.luma_table.size(), 4u);
    EXPECT_EQ(decoded.luma_table[0], 1u);
    EXPECT_EQ(decoded.luma_table[1], 1u);
    EXPECT_EQ(decoded.luma_table[2], 8191u);  // the slow integer DCT's largest
    EXPECT_EQ(decoded.luma_table[3], 16u);
    // A multiple of 8192 would make libjpeg divide by zero; with the float DCT 16 bits are the limit.
    adv.QuantizerTableY[0] = 8192;
    // 8192 is capped to 8191 under the slow integer DCT.
    EXPECT_EQ(testsupport::DecodeJpeg(Encode(prepared, Options({}, adv), 75)).luma_table.at(0), 8191u);
    adv.DCTMethod = engine::kDctFloat;
    // Under the float DCT, the 70000 at entry 2 is capped at 65535 instead of 8191.
    EXPECT_EQ(testsupport::DecodeJpeg(Encode(prepared, Options({}, adv), 75)).luma_table.at(2), 65535u);
}

TEST(Encoder, SamplingLibjpegCannotCodeFailsWithLibjpegsMessage) {
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    // libjpeg cannot code a 3 × 1 Cb sampling.
    adv.DownsamplingCb = {3, 1};
    const engine::PreparedPicture prepared = Prepared(testsupport::PhotoLike(32, 32));
    const engine::MeasuredStream measured = engine::MeasureJpeg(prepared, Options({}, adv), 75);
    EXPECT_FALSE(measured.ok);
    // "ampling" matches the message whether it is written "Sampling" or "sampling".
    EXPECT_NE(measured.error.find("ampling"), std::string::npos) << measured.error;
    const engine::EncodedStream encoded = engine::EncodeJpeg(prepared, Options({}, adv), 75);
    EXPECT_FALSE(encoded.ok);
    EXPECT_TRUE(encoded.bytes.empty());
    // Measuring and encoding must fail with the same libjpeg message.
    EXPECT_EQ(encoded.error, measured.error);
}

// Measuring keeps no bytes; the count must still be the whole stream's length, also for streams
// far longer than the measuring area and than the picture's own pixels.
TEST(Encoder, MeasureCountsExactlyTheStreamEncodeKeeps) {
    // 10 × 10 RGB noise is 300 bytes.
    const Rgb noise = testsupport::Noise(10, 10);  // the stream is several times its 300 bytes
    const Rgb photo = testsupport::PhotoLike(120, 80);
    for (const Rgb* picture : {&noise, &photo}) {
        // Every mode, colour and grey, and three qualities are checked, so each pass of the
        // encoder is covered on both pictures.
        for (int mode = 0; mode < 4; ++mode) {
            for (bool grey : {false, true}) {
                engine::OptionSettings option = engine::DefaultOptionSettings();
                option.CompMode = static_cast<engine::CompModeIndex>(mode);
                const engine::PreparedPicture prepared = Prepared(*picture, grey);
                for (int quality : {100, 70, 5}) {
                    const engine::MeasuredStream measured = engine::MeasureJpeg(prepared, Options(option), quality);
                    ASSERT_TRUE(measured.ok);
                    // The measured size must equal the length of the stream that Encode keeps, for
                    // the same options and quality.
                    EXPECT_EQ(measured.size, Encode(prepared, Options(option), quality).size())
                        << picture->width << " mode " << mode << " grey " << grey << " quality " << quality;
                }
            }
        }
    }
    EXPECT_GT(engine::MeasureJpeg(Prepared(noise), Options(), 100).size, 300u);
    // 200 × 200 noise must measure over 4 × 4096 = 16384 bytes, which exercises a count well past
    // any small buffer.
    EXPECT_GT(engine::MeasureJpeg(Prepared(testsupport::Noise(200, 200)), Options(), 100).size, 4u * 4096u);
}

TEST(Encoder, MissingPictureFailsQuietly) {
    // A default-constructed picture has no samples, and measuring it must fail.
    engine::PreparedPicture empty;
    EXPECT_FALSE(engine::MeasureJpeg(empty, Options(), 75).ok);
    engine::PreparedPicture no_height = Prepared(testsupport::PhotoLike(8, 8));
    // Only the height is cleared; the samples stay in place, so the zero height alone must cause
    // the failure.
    no_height.height = 0;
    const engine::EncodedStream encoded = engine::EncodeJpeg(no_height, Options(), 75);
    EXPECT_FALSE(encoded.ok);
    // Unlike the sampling failure, this failure carries no message.
    EXPECT_TRUE(encoded.error.empty());
}

}  // namespace
