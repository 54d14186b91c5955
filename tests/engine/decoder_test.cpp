#include "engine/jpeg/decoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "platform/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

struct Result {
    platform::ByteBuffer pixels;
    uint32_t width = 99;
    uint32_t height = 99;
};

Result Decode(const std::string& path) {
    Result result;
    result.pixels = engine::DecodeJpegFile({}, path, result.width, result.height);
    return result;
}

TEST(Decoder, ColourFileGivesRgbRowsTopToBottom) {
    platform::MessageRecorder recorder;
    TempDir dir;
    const auto picture = testsupport::PhotoLike(41, 23);
    const std::vector<uint8_t> stream = testsupport::EncodeJpeg(picture, {.quality = 90});
    testsupport::WriteFile(dir / "a.jpg", stream);
    const Result result = Decode(dir / "a.jpg");
    ASSERT_TRUE(result.pixels);
    EXPECT_EQ(result.width, 41u);
    EXPECT_EQ(result.height, 23u);
    const auto expected = testsupport::DecodeJpeg(stream);
    ASSERT_EQ(expected.components, 3);
    EXPECT_EQ(0, std::memcmp(result.pixels.get(), expected.samples.data(), expected.samples.size()));
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(Decoder, GreyFileGivesEqualChannels) {
    TempDir dir;
    testsupport::WriteJpeg(dir / "g.jpg", testsupport::PhotoLike(20, 10), {.color = testsupport::JpegColor::Grey});
    const Result result = Decode(dir / "g.jpg");
    ASSERT_TRUE(result.pixels);
    for (size_t i = 0; i < 20u * 10u; ++i) {
        const uint8_t* pixel = result.pixels.get() + i * 3;
        ASSERT_EQ(pixel[0], pixel[1]);
        ASSERT_EQ(pixel[1], pixel[2]);
    }
}

TEST(Decoder, ProgressiveFileDecodesLikeSequential) {
    TempDir dir;
    const auto picture = testsupport::PhotoLike(50, 30);
    testsupport::WriteJpeg(dir / "s.jpg", picture, {.quality = 80});
    testsupport::WriteJpeg(dir / "p.jpg", picture, {.quality = 80, .progressive = true});
    const Result sequential = Decode(dir / "s.jpg");
    const Result progressive = Decode(dir / "p.jpg");
    ASSERT_TRUE(sequential.pixels && progressive.pixels);
    EXPECT_EQ(0, std::memcmp(sequential.pixels.get(), progressive.pixels.get(), 50 * 30 * 3));
}

TEST(Decoder, AdobeCmykAndYcckGiveTheirRgbColours) {
    TempDir dir;
    // Four quadrants of known colours.
    testsupport::Rgb picture{32, 32, {}};
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 150, 50}};
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint8_t* c = colours[(y / 16) * 2 + x / 16];
            picture.pixels.insert(picture.pixels.end(), c, c + 3);
        }
    }
    for (auto color : {testsupport::JpegColor::AdobeCmyk, testsupport::JpegColor::AdobeYcck}) {
        testsupport::WriteJpeg(dir / "k.jpg", picture, {.quality = 100, .color = color});
        const Result result = Decode(dir / "k.jpg");
        ASSERT_TRUE(result.pixels);
        for (int q = 0; q < 4; ++q) {
            const size_t x = (q % 2) * 16 + 8, y = (q / 2) * 16 + 8;
            const uint8_t* pixel = result.pixels.get() + (y * 32 + x) * 3;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], colours[q][c], 6) << "quadrant " << q << " channel " << c;
        }
    }
}

TEST(Decoder, TruncatedFileDecodesWithoutMessage) {
    platform::MessageRecorder recorder;
    TempDir dir;
    std::vector<uint8_t> bytes = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 64));
    bytes.resize(bytes.size() / 2);
    testsupport::WriteFile(dir / "t.jpg", bytes);
    const Result result = Decode(dir / "t.jpg");
    EXPECT_TRUE(result.pixels);
    EXPECT_EQ(result.width, 64u);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(Decoder, FilesThatAreNotJpegShowLibjpegsMessage) {
    TempDir dir;
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    testsupport::WriteFile(dir / "png.jpg", png);
    testsupport::WriteFile(dir / "empty.jpg", {});
    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 31 + 7);
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    testsupport::WriteFile(dir / "garbage.jpg", garbage);
    const struct {
        const char* name;
        const char* message_part;
    } cases[] = {{"png.jpg", "Not a JPEG file"}, {"empty.jpg", "Empty input file"}, {"garbage.jpg", ""}};
    for (const auto& c : cases) {
        platform::MessageRecorder recorder;
        const Result result = Decode(dir / c.name);
        EXPECT_FALSE(result.pixels) << c.name;
        const auto messages = recorder.Messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].title, "Tessavo Core Error");
        EXPECT_NE(messages[0].text.find(c.message_part), std::string::npos) << messages[0].text;
    }
}

TEST(Decoder, MissingFileShowsTheReadFailureWithItsPath) {
    platform::MessageRecorder recorder;
    TempDir dir;
    const std::string path = dir / "nowhere.jpg";
    const Result result = Decode(path);
    EXPECT_FALSE(result.pixels);
    EXPECT_EQ(result.width, 0u);
    EXPECT_EQ(result.height, 0u);
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Jpegファイルの読み込みに失敗しました\n" + path);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in the child of the death test: with the address space held to 2 GiB, a 12 GiB pixel
// buffer really cannot be had.
bool HugeDecodeFailsWithTheMemoryMessage(const std::string& path) {
    const rlimit limit{2ull << 30, 2ull << 30};
    setrlimit(RLIMIT_AS, &limit);
    platform::MessageRecorder recorder;
    const Result result = Decode(path);
    const auto texts = recorder.Texts();
    return !result.pixels && result.width == 65500 && result.height == 65500 && texts.size() == 1 &&
           texts[0] == "メモリ不足のためJpeg展開用バッファを確保できません";
}

TEST(DecoderDeathTest, HugeDimensionsTakeTheOutOfMemoryPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    std::vector<uint8_t> bytes = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16));
    // Patch the frame header's height and width (SOF0: FF C0, length, precision, height, width).
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = 0xFF, bytes[i + 6] = 0xDC, bytes[i + 7] = 0xFF, bytes[i + 8] = 0xDC;
            break;
        }
    }
    const std::string path = dir / "huge.jpg";
    testsupport::WriteFile(path, bytes);
    EXPECT_EXIT(std::exit(HugeDecodeFailsWithTheMemoryMessage(path) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
