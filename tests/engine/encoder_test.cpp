#include "engine/jpeg/encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "platform/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Rgb;
using testsupport::RunRecords;
using testsupport::TempDir;

std::vector<uint8_t> Compress(RunRecords& run, const Rgb& picture, int quality) {
    run.Prepare(picture.width, picture.height);
    run.image.Quality = quality;
    std::vector<uint8_t> buffer(static_cast<size_t>(picture.width) * picture.height * 3 + 4096);
    uint64_t size = 0;
    EXPECT_TRUE(engine::CompressToMemory({}, picture.pixels.data(), buffer.data(), buffer.size(), size, run.settings,
                                         run.context));
    EXPECT_LE(size, buffer.size());
    buffer.resize(size);
    return buffer;
}

using testsupport::DecodeJpeg;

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

TEST(Encoder, GrayscaleJobCodesNeutralGreyOneStepDarker) {
    RunRecords run;
    run.option.GrayScale = 1;
    const std::vector<uint8_t> stream = Compress(run, testsupport::Solid(16, 16, 128, 128, 128), 100);
    const auto decoded = DecodeJpeg(stream);
    ASSERT_EQ(decoded.components, 1);
    for (uint8_t value : decoded.samples) ASSERT_EQ(value, 127);
}

TEST(Encoder, GrayscaleWithLumaSampling2x2IsAValidOneComponentJpeg) {
    RunRecords run;
    run.option.GrayScale = 1;
    run.adv.DownsamplingY = {2, 2};
    const auto decoded = DecodeJpeg(Compress(run, testsupport::PhotoLike(33, 17), 80));
    EXPECT_EQ(decoded.components, 1);
    EXPECT_EQ(decoded.samples.size(), 33u * 17u);
}

// The default settings are libjpeg's own defaults with baseline tables, so cjpeg is an
// independent witness of every byte.
TEST(Encoder, DefaultSettingsMatchCjpegBaselineByteForByte) {
    TempDir dir;
    const Rgb picture = testsupport::PhotoLike(67, 45, 7);
    testsupport::WritePpm(dir / "in.ppm", picture);
    for (int quality : {1, 10, 50, 75, 90, 100}) {
        const std::string out = dir / ("cjpeg" + std::to_string(quality) + ".jpg");
        const std::string command = std::string(TESSAVO_CJPEG) + " -baseline -quality " + std::to_string(quality) +
                                    " -outfile " + out + " " + (dir / "in.ppm");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        RunRecords run;
        EXPECT_EQ(Compress(run, picture, quality), testsupport::ReadFile(out)) << "quality " << quality;
    }
}

TEST(Encoder, QualityBelowOneCompressesLikeOne) {
    RunRecords run;
    const Rgb picture = testsupport::PhotoLike(40, 30);
    const std::vector<uint8_t> at_one = Compress(run, picture, 1);
    EXPECT_EQ(Compress(run, picture, -5), at_one);
    EXPECT_EQ(Compress(run, picture, 0), at_one);
}

TEST(Encoder, ModesGiveTheirCodingAndBothProgressiveModesAreIdentical) {
    const Rgb picture = testsupport::PhotoLike(64, 64);
    std::vector<uint8_t> streams[4];
    for (int mode = 0; mode < 4; ++mode) {
        RunRecords run;
        run.option.CompMode = mode;
        streams[mode] = Compress(run, picture, 85);
    }
    EXPECT_EQ(streams[1], streams[3]);
    EXPECT_TRUE(DecodeJpeg(streams[1]).progressive);
    EXPECT_FALSE(DecodeJpeg(streams[0]).progressive);
    EXPECT_FALSE(DecodeJpeg(streams[2]).progressive);
    EXPECT_LT(streams[2].size(), streams[0].size());  // optimised tables
}

TEST(Encoder, DctMethodAndSmoothingReachTheCodec) {
    const Rgb picture = testsupport::PhotoLike(64, 64);
    std::vector<std::vector<uint8_t>> streams;
    for (int method = 0; method < 3; ++method) {
        RunRecords run;
        run.adv.DCTMethod = method;
        streams.push_back(Compress(run, picture, 90));
    }
    EXPECT_NE(streams[0], streams[1]);
    EXPECT_NE(streams[1], streams[2]);
    EXPECT_NE(streams[0], streams[2]);
    RunRecords smoothed;
    smoothed.adv.SmoothingLevel = 60;
    EXPECT_NE(Compress(smoothed, picture, 90), streams[1]);
}

TEST(Encoder, CustomTablesMakeQualityIrrelevantAndAreClampedInto16Bits) {
    RunRecords run;
    run.adv.CustomQuantizerTable = 1;
    run.adv.QuantizerTableY[0] = 0;
    run.adv.QuantizerTableY[1] = -5;
    run.adv.QuantizerTableY[2] = 70000;
    const Rgb picture = testsupport::PhotoLike(48, 48);
    const std::vector<uint8_t> at_100 = Compress(run, picture, 100);
    for (int quality : {0, 1, 50, 99}) EXPECT_EQ(Compress(run, picture, quality).size(), at_100.size()) << quality;
    const auto decoded = DecodeJpeg(at_100);
    EXPECT_EQ(decoded.luma_table[0], 1u);
    EXPECT_EQ(decoded.luma_table[1], 1u);
    EXPECT_EQ(decoded.luma_table[2], 65535u);
    EXPECT_EQ(decoded.luma_table[3], 16u);
}

TEST(Encoder, SamplingLibjpegCannotCodeShowsTheCoreErrorAndFails) {
    platform::MessageRecorder recorder;
    RunRecords run;
    run.adv.DownsamplingCb = {3, 1};
    const Rgb picture = testsupport::PhotoLike(32, 32);
    run.Prepare(32, 32);
    std::vector<uint8_t> buffer(32 * 32 * 3);
    uint64_t size = 12345;
    EXPECT_FALSE(engine::CompressToMemory({}, picture.pixels.data(), buffer.data(), buffer.size(), size, run.settings,
                                          run.context));
    EXPECT_EQ(size, 12345u);
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Tessavo Core Error");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
    EXPECT_TRUE(messages[0].style.topmost);
    EXPECT_FALSE(messages[0].owner);
    EXPECT_NE(messages[0].text.find("sampling"), std::string::npos) << messages[0].text;
}

TEST(Encoder, StreamLongerThanTheBufferIsCountedNotWritten) {
    // A 10 x 10 noisy picture: the stream is several times the 300 bytes of pixel data.
    RunRecords run;
    const Rgb picture = testsupport::Noise(10, 10);
    run.Prepare(10, 10);
    run.image.Quality = 100;
    const size_t capacity = 300;
    std::vector<uint8_t> buffer(capacity + 64, 0xA5);
    uint64_t size = 0;
    ASSERT_TRUE(engine::CompressToMemory({}, picture.pixels.data(), buffer.data(), capacity, size, run.settings,
                                         run.context));
    for (size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xA5) << "written past the buffer at " << i;

    TempDir dir;
    ASSERT_TRUE(engine::CompressToFile({}, dir / "out.jpg", picture.pixels.data(), run.settings, run.context));
    EXPECT_GT(size, capacity);
    EXPECT_EQ(size, testsupport::FileSize(dir / "out.jpg"));
    // What fit is the start of the real stream.
    const std::vector<uint8_t> file = testsupport::ReadFile(dir / "out.jpg");
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + capacity, file.begin()));
}

TEST(Encoder, FileHoldsExactlyTheStreamMemoryMeasures) {
    TempDir dir;
    const Rgb picture = testsupport::PhotoLike(120, 80);
    for (int mode = 0; mode < 4; ++mode) {
        for (int grey = 0; grey < 2; ++grey) {
            RunRecords run;
            run.option.CompMode = mode;
            run.option.GrayScale = grey;
            const std::vector<uint8_t> memory = Compress(run, picture, 70);
            const std::string path = dir / "out.jpg";
            ASSERT_TRUE(engine::CompressToFile({}, path, picture.pixels.data(), run.settings, run.context));
            EXPECT_EQ(testsupport::ReadFile(path), memory) << "mode " << mode << " grey " << grey;
        }
    }
}

TEST(Encoder, MissingInputFailsQuietlyWithoutTouchingSize) {
    platform::MessageRecorder recorder;
    RunRecords run;
    const Rgb picture = testsupport::PhotoLike(8, 8);
    std::vector<uint8_t> buffer(1024);
    uint64_t size = 7;
    const auto compress = [&](const uint8_t* pixels, uint8_t* out) {
        return engine::CompressToMemory({}, pixels, out, buffer.size(), size, run.settings, run.context);
    };
    run.Prepare(8, 8);
    EXPECT_FALSE(compress(nullptr, buffer.data()));
    EXPECT_FALSE(compress(picture.pixels.data(), nullptr));
    run.Prepare(0, 8);
    EXPECT_FALSE(compress(picture.pixels.data(), buffer.data()));
    run.Prepare(8, 0);
    EXPECT_FALSE(compress(picture.pixels.data(), buffer.data()));
    EXPECT_EQ(size, 7u);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(Encoder, FailedFileWriteLeavesTheOldFileAndNoLitter) {
    platform::MessageRecorder recorder;
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    testsupport::WriteText(path, "the user's photograph");
    RunRecords run;
    run.adv.DownsamplingCb = {3, 1};  // libjpeg refuses this in the middle of the write
    const Rgb picture = testsupport::PhotoLike(16, 16);
    run.Prepare(16, 16);
    EXPECT_FALSE(engine::CompressToFile({}, path, picture.pixels.data(), run.settings, run.context));
    EXPECT_EQ(testsupport::ReadText(path), "the user's photograph");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(recorder.Messages().size(), 1u);
}

TEST(Encoder, FileInAMissingFolderFailsWithoutMessage) {
    platform::MessageRecorder recorder;
    TempDir dir;
    RunRecords run;
    const Rgb picture = testsupport::PhotoLike(16, 16);
    run.Prepare(16, 16);
    EXPECT_FALSE(engine::CompressToFile({}, dir / "missing/out.jpg", picture.pixels.data(), run.settings, run.context));
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(Encoder, SuccessfulWriteReplacesAnExistingFile) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    testsupport::WriteText(path, "old");
    RunRecords run;
    const Rgb picture = testsupport::PhotoLike(16, 16);
    run.Prepare(16, 16);
    ASSERT_TRUE(engine::CompressToFile({}, path, picture.pixels.data(), run.settings, run.context));
    EXPECT_EQ(testsupport::ReadFile(path), Compress(run, picture, 100));
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"photo.jpg"});
}

}  // namespace
