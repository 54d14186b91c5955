// What the host makes of the blocks a plug-in hands over: every accepted depth and orientation
// into 32 bits, and nonsense refused without a read outside the blocks. The test plug-in hands
// the blocks of its files over exactly as they are, malloc'ed to exactly their size.

#include <gtest/gtest.h>

#include <climits>

#include "inputs/image_loader.h"
#include "inputs/susie/plugin_host.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using inputstest::InfoBlock;
using inputstest::InfoHeader;
using inputstest::PluginFolders;
using Rgb = std::array<uint8_t, 3>;

// Each colour is red, green, blue, the order PixelAt returns, while the blocks store each pixel as
// blue, green, red; kOlive is written as the bytes 0, 128, 128 in the 24-bit case.
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};
const Rgb kOlive{128, 128, 0};

// One block the plug-in hands over and the picture the host must make of it; the header goes
// through InfoBlock, and the bits are the pixel block exactly as stored, each row padded to four
// bytes and bottom row first unless the height is negative.
struct ConversionCase {
    const char* name;
    InfoHeader header;
    std::vector<uint8_t> bits;
    // Expected values follow the host's rules: a 16-bit five-bit value of 16 comes out as 132, and
    // a palette index past the colours given (200 with two colours) comes out black.
    std::vector<std::vector<Rgb>> expected;  // rows from the top
};

// Names the case in test listings.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over the ConversionCase values listed under the Depths instantiation.
class PluginConversion : public testing::TestWithParam<ConversionCase> {};

// Each case installs the reader plug-in, writes one picture of the test format, decodes it through
// the host under its default pixel limit and compares every pixel.
TEST_P(PluginConversion, GivesThirtyTwoBitRowsBottomFirst) {
    const ConversionCase& c = GetParam();
    // The width is taken from expected[0] below, so an empty case must stop here.
    ASSERT_FALSE(c.expected.empty());
    testsupport::MessageRecorder recorder;
    const PluginFolders folders;
    // The reader plug-in hands the file's blocks to the host unchanged, so the case's bytes are
    // what the host converts.
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    const std::string path = folders.Program() + "/picture.tst";
    // The test-format file carries the info block and the bits block side by side.
    testsupport::WriteFile(path, inputstest::TestFormatFile(InfoBlock(c.header), c.bits));

    // Only the bitmap is checked here; the failure and stop fields of the decoding are left alone.
    const auto bitmap = host.DecodeWithPlugins(path).bitmap;
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->bits_per_pixel, 32);
    // Height and width must match the case before the loop, so that no expected row or pixel is
    // read out of range.
    ASSERT_EQ(bitmap->height, c.expected.size());
    ASSERT_EQ(bitmap->width, c.expected[0].size());
    // Thirty-two-bit rows are a multiple of four bytes and need no padding, so the block is
    // exactly width times four times height: the 5 by 2 case gives 40 bytes, though its 24-bit
    // input rows were 16 bytes each.
    ASSERT_EQ(bitmap->rows.size(), bitmap->width * 4 * bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            // y counts from the top here, as in expected, while the rows are stored bottom first.
            EXPECT_EQ(inputstest::PixelAt(*bitmap, x, y), c.expected[y][x]) << "at " << x << ", " << y;
            // The fourth byte of the display format is 0.
            EXPECT_EQ(bitmap->rows[((bitmap->height - 1 - y) * bitmap->width + x) * 4 + 3], 0);
        }
    }
    // A picture that decodes leaves no message behind.
    EXPECT_TRUE(recorder.Messages().empty());
}

// GCC 12 at -O3 takes the palettes of these cases for uninitialised when it destroys them
// (-Wmaybe-uninitialized); each is initialised, empty where the case names none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
INSTANTIATE_TEST_SUITE_P(
    Depths, PluginConversion,
    testing::Values(
        ConversionCase{"bits32_bottom_up",
                       {.width = 2, .height = 2, .bit_count = 32},
                       // Bottom row: blue, green; top row: red, white. Blue, green, red, unused.
                       {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 255, 255, 255, 9},
                       {{kRed, kWhite}, {kBlue, kGreen}}},
        ConversionCase{"bits32_top_down",
                       {.width = 2, .height = -2, .bit_count = 32},
                       {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0},
                       {{kBlue, kGreen}, {kRed, kWhite}}},
        ConversionCase{"bits24_rows_padded",
                       {.width = 5, .height = 2, .bit_count = 24},
                       {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0xEE,
                        0, 128, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE},
                       {{kOlive, kBlack, kBlack, kBlack, kBlack}, {kRed, kGreen, kBlue, kBlack, kWhite}}},
        ConversionCase{"bits16_five_five_five",
                       {.width = 3, .height = 2, .bit_count = 16},
                       // Bottom: 0x7FFF, 0x001F, 0x4210, padding; top: 0x7C00, 0x03E0, 0x0000, padding.
                       {0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x42, 0xAA, 0xAA,
                        0x00, 0x7C, 0xE0, 0x03, 0x00, 0x00, 0xAA, 0xAA},
                       {{kRed, kGreen, kBlack}, {kWhite, kBlue, Rgb{132, 132, 132}}}},
        ConversionCase{"bits8_palette_with_missing_entries",
                       {.width = 3, .height = 1, .bit_count = 8, .colours_used = 2, .palette = {kRed, kBlue}},
                       {1, 0, 200, 0},
                       {{kBlue, kRed, kBlack}}},
        ConversionCase{"bits4_nibbles",
                       {.width = 3, .height = 2, .bit_count = 4, .colours_used = 3, .palette = {kBlack, kWhite, kGreen}},
                       {0x12, 0x00, 0x00, 0x00, 0x21, 0x10, 0x00, 0x00},
                       {{kGreen, kWhite, kWhite}, {kWhite, kGreen, kBlack}}},
        ConversionCase{"bits1_top_down",
                       {.width = 9, .height = -2, .bit_count = 1, .palette = {kBlue, kWhite}},
                       {0b10100000, 0b10000000, 0, 0, 0b01111111, 0b00000000, 0, 0},
                       {{kWhite, kBlue, kWhite, kBlue, kBlue, kBlue, kBlue, kBlue, kWhite},
                        {kBlue, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlue}}},
        ConversionCase{"bigger_header_moves_the_palette",
                       {.header_bytes = 124, .width = 2, .height = 1, .bit_count = 8, .colours_used = 2,
                        .palette = {kRed, kGreen}},
                       {1, 0, 0, 0},
                       {{kGreen, kRed}}}),
    [](const testing::TestParamInfo<ConversionCase>& param_info) { return std::string(param_info.param.name); });
#pragma GCC diagnostic pop

// A header or block the host must refuse; an empty optional stands for the block being missing, as
// in null_info and null_bits.
struct BadCase {
    const char* name;
    std::optional<std::vector<uint8_t>> info;
    // Bits only has to be shorter than the header needs, or be absent.
    std::optional<std::vector<uint8_t>> bits;
    // What the loader says under its usual pixel limit, when not that the plug-ins failed; <path>
    // stands for the file's.
    std::string loader_says = "Susieプラグインを介しての画像読み込みに失敗しました";
};

// Names the case in test listings.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Only the size counts; the filler byte lets no header check pass by accident.
std::vector<uint8_t> Bits(size_t bytes) { return std::vector<uint8_t>(bytes, 0x5A); }

// Parameterised over the BadCase values listed under the Headers instantiation.
class PluginNonsense : public testing::TestWithParam<BadCase> {};

// Every one of these is refused by the host, even without a pixel limit, so that the loader
// reports its failure; under the sanitizers any read past a block would end the test.
TEST_P(PluginNonsense, IsRefusedAndTheLoaderSaysSo) {
    const BadCase& c = GetParam();
    testsupport::MessageRecorder recorder;
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    const std::string path = folders.Program() + "/picture.tst";
    // TestFormatFile takes the optionals as they are, so a missing block reaches the plug-in as
    // missing.
    testsupport::WriteFile(path, inputstest::TestFormatFile(c.info, c.bits));

    // UINT64_MAX lifts the pixel limit, so a refusal here comes from the host's own checks of the
    // blocks, even for the oversized cases.
    EXPECT_FALSE(host.DecodeWithPlugins(path, UINT64_MAX).bitmap);
    // Decoding shows nothing; the loader's failure is shown through its own boxes.
    EXPECT_TRUE(recorder.Messages().empty());
    testsupport::MessageRecorder loader_boxes;
    // No clipboard or decoder is given, and the pixel limit is the loader's default, so only the
    // plug-in path is tried.
    inputs::ImageLoader loader({&loader_boxes, &host, nullptr, nullptr});
    // The loader decodes again under its usual limit, which is why the two oversized cases report
    // the size and not a plug-in failure.
    EXPECT_FALSE(loader.LoadThroughPlugins(path));
    EXPECT_FALSE(loader.HasPicture());
    // The host's recorder stays empty even now: the loader speaks only through its own recorder.
    EXPECT_TRUE(recorder.Messages().empty());
    const auto messages = loader_boxes.Messages();
    // Exactly one box per failed load, so a repeated or extra report fails the case.
    ASSERT_EQ(messages.size(), 1u);
    std::string expected = c.loader_says;
    // Only the first <path> is replaced, 6 being the length of that marker.
    if (const size_t at = expected.find("<path>"); at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(messages[0].text, expected);
    // Every loader error box carries the program's name as title and the error icon.
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
}

// The row cases give too few bytes for the rows: 8 by 4 at 24 bits needs 4 rows of 24 bytes, 96 in
// all, against 48 given. In rows_overflow_32_bits a row is 0x40000000 times 4 bytes, which is 2 to
// the 32nd and would wrap to 0 in 32-bit arithmetic. In palette_short, 64 colours are declared and
// 32 are given.
INSTANTIATE_TEST_SUITE_P(
    Headers, PluginNonsense,
    testing::Values(
        BadCase{"zero_width", InfoBlock({.width = 0, .height = 2}), Bits(64)},
        BadCase{"negative_width", InfoBlock({.width = -4, .height = 2}), Bits(64)},
        BadCase{"zero_height", InfoBlock({.width = 4, .height = 0}), Bits(64)},
        BadCase{"height_without_opposite", InfoBlock({.width = 1, .height = INT32_MIN}), Bits(64)},
        BadCase{"no_bits_per_pixel", InfoBlock({.width = 2, .height = 2, .bit_count = 0}), Bits(64)},
        BadCase{"two_bits_per_pixel", InfoBlock({.width = 2, .height = 2, .bit_count = 2}), Bits(64)},
        BadCase{"forty_eight_bits_per_pixel", InfoBlock({.width = 2, .height = 2, .bit_count = 48}), Bits(64)},
        BadCase{"run_length_encoded", InfoBlock({.width = 2, .height = 2, .bit_count = 8, .compression = 1}), Bits(64)},
        BadCase{"bit_fields", InfoBlock({.width = 2, .height = 2, .bit_count = 32, .compression = 3}), Bits(64)},
        BadCase{"header_size_too_small", InfoBlock({.header_bytes = 12, .width = 2, .height = 2}), Bits(64)},
        BadCase{"header_size_beyond_block", InfoBlock({.header_bytes = 100000, .width = 2, .height = 2}), Bits(64)},
        BadCase{"info_block_too_short", std::vector<uint8_t>(20, 0), Bits(64)},
        BadCase{"rows_overflow_64_bits",
                InfoBlock({.width = INT32_MAX, .height = INT32_MAX, .bit_count = 32}), Bits(64),
                "画像が大きすぎるため処理できません (2147483647 x 2147483647)\n<path>"},
        BadCase{"rows_overflow_32_bits", InfoBlock({.width = 0x40000000, .height = 4, .bit_count = 32}), Bits(64),
                "画像が大きすぎるため処理できません (1073741824 x 4)\n<path>"},
        BadCase{"top_down_rows_missing", InfoBlock({.width = 8, .height = -4, .bit_count = 32}), Bits(64)},
        BadCase{"bottom_up_rows_missing", InfoBlock({.width = 8, .height = 4, .bit_count = 24}), Bits(48)},
        BadCase{"palette_missing", InfoBlock({.width = 64, .height = 1, .bit_count = 8}), Bits(64)},
        BadCase{"palette_short",
                InfoBlock({.width = 64, .height = 1, .bit_count = 8, .colours_used = 64,
                           .palette = std::vector<std::array<uint8_t, 3>>(32, kRed)}),
                Bits(64)},
        BadCase{"empty_bits", InfoBlock({.width = 8, .height = 8, .bit_count = 32}), std::vector<uint8_t>{}},
        BadCase{"null_info", std::nullopt, Bits(64)},
        BadCase{"null_bits", InfoBlock({.width = 1, .height = 1}), std::nullopt}),
    [](const testing::TestParamInfo<BadCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
