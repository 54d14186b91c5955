/*
 * Tests an image loader that takes a picture from the clipboard, through plug-ins or from a
 * platform decoder, and then hands out its rows and converts them to packed RGB. Each test wires
 * FakeServices for the clipboard and decoder and a MessageRecorder that catches every message
 * shown. The tests then drive the loader through an import, a fetch with GetPixels and a
 * conversion with ConvertPixels, or through TakeRgb, which does both. A successful import runs its
 * before_taking callback once, after the earlier picture has been let go; a refused one must show
 * exactly one message. Pixel-limit and depth cases check that refused pictures are named by their
 * size and that buffers are left untouched.
 */
#include "inputs/image_loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "inputs/susie/plugin_host.h"
#include "tests/inputs/loader_fakes.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using inputstest::FakeServices;
using inputstest::MakeBitmap;
using inputstest::PatternBitmap;
using testsupport::MessageRecorder;

// The expected texts are compared byte for byte with what the loader shows, so any change to its
// wording must be made here too.
const std::string kNoPicture = "クリップボードに画像データがありません";
const std::string kClipboardFailed = "クリップボードの操作に失敗しました";
const std::string kTakeFailed = "クリップボードの画像データの取り込みに失敗しました";
const std::string kPluginFailed = "Susieプラグインを介しての画像読み込みに失敗しました";
const std::string kRowsFailed = "DIBの作成に失敗しました";
const std::string kDepth = "クリップボード上の画像は未対応の色数です\n色数16bit,24bit,32bitのみ対応しています";

// The loader shows its messages through the boxes it was given, always with the program's title.
void ExpectOneMessage(const MessageRecorder& recorder, const std::string& text, platform::MessageIcon icon) {
    // ASSERT_EQ returns only from this helper, not from the calling test, but it keeps the reads
    // of element 0 below from running on an empty list.
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, text);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, icon);
    EXPECT_EQ(messages[0].style.buttons, platform::MessageButtons::Ok);
}

// Fetches and converts the loader's picture as a run does; empty when either step fails.
std::vector<uint8_t> FetchAndConvert(const inputs::ImageLoader& loader, int32_t bit_fill_method = 0) {
    // Four bytes a pixel covers the fetched rows with their padding at 16, 24 and 32 bits; for
    // example, 5 x 3 at 24 bits fetches 3 rows of 16 bytes, which is 48 of the 60. The 0xCD fill
    // makes bytes that were never written stand out.
    std::vector<uint8_t> buffer(static_cast<size_t>(loader.Width()) * loader.Height() * 4, 0xCD);
    if (!loader.GetPixels(buffer.data())) return {};
    if (!loader.ConvertPixels(buffer.data(), bit_fill_method)) return {};
    // Conversion packs 3 bytes a pixel from the start of the buffer, so the tail is cut off; a 3 x
    // 2 picture keeps 18 of its 24 bytes.
    buffer.resize(static_cast<size_t>(loader.Width()) * loader.Height() * 3);
    return buffer;
}

// Counts the calls of an import's `before_taking` and what the loader held at that moment.
struct BeforeTaking {
    // Must be set before the callback runs, because the lambda dereferences it without a check.
    const inputs::ImageLoader* loader = nullptr;
    int calls = 0;
    bool held_a_picture = false;
    std::function<void()> Callback() {
        return [this] {
            ++calls;
            // The OR keeps the flag true once any call saw a picture, so a final false proves that
            // no call did.
            held_a_picture = held_a_picture || loader->HasPicture();
        };
    }
};

// One clipboard failure: what the fake clipboard reports, the message and icon expected, and how
// many times the clipboard should be closed.
struct ClipboardFailure {
    const char* name;
    bool has_bitmap;
    bool opens;
    std::optional<platform::Bitmap> bitmap;
    std::string text;
    platform::MessageIcon icon;
    // 0 when the clipboard is never opened (no bitmap is flagged, or opening fails), and 1 when it
    // was opened but taking the picture failed.
    int closes;
};

// Names the case in test listings.
void PrintTo(const ClipboardFailure& c, std::ostream* os) { *os << c.name; }

class ClipboardFailures : public testing::TestWithParam<ClipboardFailure> {};

// A 4 x 3 picture is imported first, so the failing import has an earlier picture to keep.
TEST_P(ClipboardFailures, ShowTheirMessageAndKeepTheHeldPicture) {
    const ClipboardFailure& c = GetParam();
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    fakes.clipboard.bitmap = PatternBitmap(4, 3, 32);
    ASSERT_TRUE(loader.ImportClipboard());

    fakes.clipboard.has_bitmap = c.has_bitmap;
    fakes.clipboard.opens = c.opens;
    fakes.clipboard.bitmap = c.bitmap;
    // Reset so that only the closes made by the failing import are counted.
    fakes.clipboard.close_calls = 0;
    BeforeTaking before{&loader};
    EXPECT_FALSE(loader.ImportClipboard(before.Callback()));
    ExpectOneMessage(recorder, c.text, c.icon);
    EXPECT_EQ(fakes.clipboard.close_calls, c.closes);
    // Nothing was prepared for a new picture and the earlier one is still held, but its rows are gone.
    EXPECT_EQ(before.calls, 0);
    EXPECT_EQ(loader.Width(), 4u);
    EXPECT_EQ(loader.Height(), 3u);
    recorder.Clear();
    std::vector<uint8_t> buffer(4 * 3 * 4);
    // The size is still 4 x 3, yet the fetch fails and shows the rows message.
    EXPECT_FALSE(loader.GetPixels(buffer.data()));
    ExpectOneMessage(recorder, kRowsFailed, platform::MessageIcon::Error);
}

// rows_missing gives 100 bytes where 8 x 8 at 32 bits needs 256; zero_size and a 12-bit depth are
// refused too. All three open the clipboard before failing, so each expects one close.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, ClipboardFailures,
    testing::Values(
        ClipboardFailure{"no_picture", false, true, PatternBitmap(2, 2, 32), kNoPicture,
                         platform::MessageIcon::Information, 0},
        ClipboardFailure{"cannot_open", true, false, PatternBitmap(2, 2, 32), kClipboardFailed,
                         platform::MessageIcon::Error, 0},
        ClipboardFailure{"no_bitmap_given", true, true, std::nullopt, kTakeFailed, platform::MessageIcon::Error, 1},
        ClipboardFailure{"rows_missing", true, true, MakeBitmap(8, 8, 32, std::vector<uint8_t>(100)), kTakeFailed,
                         platform::MessageIcon::Error, 1},
        ClipboardFailure{"zero_size", true, true, MakeBitmap(0, 0, 32, {}), kTakeFailed, platform::MessageIcon::Error,
                         1},
        ClipboardFailure{"odd_depth", true, true, MakeBitmap(1, 1, 12, std::vector<uint8_t>(4)), kTakeFailed,
                         platform::MessageIcon::Error, 1}),
    [](const testing::TestParamInfo<ClipboardFailure>& param_info) { return std::string(param_info.param.name); });

TEST(ImageLoaderClipboard, TakesItsOwnCopyAndRunsBeforeTakingOnceWithNothingHeld) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    // A 2 x 2 picture is held first, so the callback can show that it was let go before the new
    // picture arrived.
    fakes.clipboard.bitmap = PatternBitmap(2, 2, 24);
    ASSERT_TRUE(loader.ImportClipboard());
    ASSERT_TRUE(loader.HasPicture());

    const platform::Bitmap original = PatternBitmap(5, 2, 32);
    fakes.clipboard.bitmap = original;
    fakes.clipboard.open_calls = 0;
    fakes.clipboard.close_calls = 0;
    BeforeTaking before{&loader};
    ASSERT_TRUE(loader.ImportClipboard(before.Callback()));
    EXPECT_EQ(fakes.clipboard.open_calls, 1);
    EXPECT_EQ(fakes.clipboard.close_calls, 1);
    // The picture before was let go when the callback ran; the new one is held after it.
    EXPECT_EQ(before.calls, 1);
    EXPECT_FALSE(before.held_a_picture);
    EXPECT_EQ(loader.Width(), 5u);
    EXPECT_EQ(loader.Height(), 2u);
    EXPECT_EQ(loader.BitsPerPixel(), 32);
    // A 32-bit clipboard picture is not marked as having alpha; the decoder test below expects the
    // opposite at 32 bits.
    EXPECT_FALSE(loader.PictureHasAlpha());
    EXPECT_TRUE(recorder.Messages().empty());

    // The clipboard may change; the loader's rows stay as they were taken.
    fakes.clipboard.bitmap->rows.assign(fakes.clipboard.bitmap->rows.size(), 0);
    std::vector<uint8_t> buffer(5 * 2 * 4);
    ASSERT_TRUE(loader.GetPixels(buffer.data()));
    // Five pixels at 32 bits make 20-byte rows with no padding, so the 40 fetched bytes equal the
    // source rows exactly, in their stored bottom-up order.
    EXPECT_EQ(buffer, original.rows);
}

TEST(ImageLoaderConvert, ThirtyTwoBitRowsBecomeRgbTopRowFirst) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    // Bottom row blue, blue, blue; top row red, red, red (blue, green, red, unused).
    fakes.clipboard.bitmap = MakeBitmap(3, 2, 32, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,
                                                   0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0});
    ASSERT_TRUE(loader.ImportClipboard());
    // Conversion flips the rows and swaps blue with red: the stored top row (0,0,255,0 three
    // times) comes out first as 255,0,0 three times, followed by the bottom row as 0,0,255.
    EXPECT_EQ(FetchAndConvert(loader),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255}));
    EXPECT_TRUE(recorder.Messages().empty());
}

// word is a 5-5-5 pixel, with red in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to 4.
// zero_filled shifts each field left by 3, and bit_filled also copies the field's top 3 bits into
// the low 3. For 0x4210, red is 16, which gives 128, or 128 | 4 = 132 when bits are filled.
struct SixteenBitCase {
    uint16_t word;
    std::array<uint8_t, 3> zero_filled;
    std::array<uint8_t, 3> bit_filled;
};

TEST(ImageLoaderConvert, SixteenBitWordsWidenByTheFillMethod) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    const std::vector<SixteenBitCase> cases = {
        {0x7FFF, {248, 248, 248}, {255, 255, 255}}, {0x001F, {0, 0, 248}, {0, 0, 255}},
        {0x7C00, {248, 0, 0}, {255, 0, 0}},         {0x03E0, {0, 248, 0}, {0, 255, 0}},
        {0x0000, {0, 0, 0}, {0, 0, 0}},             {0x8000, {0, 0, 0}, {0, 0, 0}},  // bit 15 is unused
        {0x4210, {128, 128, 128}, {132, 132, 132}}, {0x0421, {8, 8, 8}, {8, 8, 8}},
        {0x2D6B, {88, 88, 88}, {90, 90, 90}}};
    for (const SixteenBitCase& c : cases) {
        fakes.clipboard.bitmap =
            MakeBitmap(1, 1, 16, {static_cast<uint8_t>(c.word), static_cast<uint8_t>(c.word >> 8), 0, 0});
        ASSERT_TRUE(loader.ImportClipboard());
        const std::vector<uint8_t> zero(c.zero_filled.begin(), c.zero_filled.end());
        const std::vector<uint8_t> repeated(c.bit_filled.begin(), c.bit_filled.end());
        EXPECT_EQ(FetchAndConvert(loader, 0), zero) << std::hex << c.word;
        EXPECT_EQ(FetchAndConvert(loader, 1), repeated) << std::hex << c.word;
        // A fill method of -7 is expected to give the same result as 1.
        EXPECT_EQ(FetchAndConvert(loader, -7), repeated) << std::hex << c.word;
    }
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(ImageLoaderConvert, PaddingNeverShiftsTheNextRow) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    // Three 16-bit pixels: 6 bytes and 2 of padding a row. Bottom row red, green, blue; top row
    // blue, green, red; padding bytes 0xEE that must not show.
    fakes.clipboard.bitmap = MakeBitmap(3, 2, 16, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xEE, 0xEE,
                                                   0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xEE, 0xEE});
    ASSERT_TRUE(loader.ImportClipboard());
    std::vector<uint8_t> buffer(3 * 2 * 4);
    ASSERT_TRUE(loader.GetPixels(buffer.data()));
    // buffer[6] is the first row's padding and buffer[8] is the first byte of the second row, so
    // the fetch keeps the 8-byte stride and does not pack rows to 6 bytes.
    EXPECT_EQ(buffer[6], 0xEE);  // the fetched rows are 8 bytes long
    EXPECT_EQ(buffer[8], 0x1F);
    ASSERT_TRUE(loader.ConvertPixels(buffer.data(), 0));
    // The top row (blue, green, red) comes out first as 0,0,248 / 0,248,0 / 248,0,0, followed by
    // the bottom row in reverse colour order; no 0xEE byte appears.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 18),
              (std::vector<uint8_t>{0, 0, 248, 0, 248, 0, 248, 0, 0, 248, 0, 0, 0, 248, 0, 0, 0, 248}));

    // Five 24-bit pixels: 15 bytes and one of padding a row; 15 bytes a row once converted.
    platform::Bitmap wide = PatternBitmap(5, 3, 24);
    // 5 pixels x 3 bytes = 15, rounded up to a multiple of 4, gives 16.
    ASSERT_EQ(wide.RowBytes(), 16u);
    fakes.clipboard.bitmap = wide;
    ASSERT_TRUE(loader.ImportClipboard());
    const std::vector<uint8_t> converted = FetchAndConvert(loader);
    ASSERT_EQ(converted.size(), 45u);
    for (uint32_t y = 0; y < 3; ++y) {
        // Output row y comes from stored row 2 - y, because the source is bottom-up; source rows
        // step by 16 bytes while output rows step by 15.
        const uint8_t* source_row = wide.rows.data() + (2 - y) * 16;
        for (uint32_t x = 0; x < 5; ++x) {
            const uint8_t* out = converted.data() + y * 15 + x * 3;
            // Each stored pixel is blue, green, red, so output red is read from offset +2.
            EXPECT_EQ(out[0], source_row[x * 3 + 2]);
            EXPECT_EQ(out[1], source_row[x * 3 + 1]);
            EXPECT_EQ(out[2], source_row[x * 3 + 0]);
        }
    }
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(ImageLoaderConvert, OtherDepthsAreRefusedAndTheBufferIsLeftAlone) {
    FakeServices fakes;
    for (int depth : {1, 4, 8}) {
        MessageRecorder recorder;
        inputs::ImageLoader loader(fakes.For(recorder));
        fakes.clipboard.bitmap = PatternBitmap(6, 2, depth);
        ASSERT_TRUE(loader.ImportClipboard());
        EXPECT_EQ(loader.BitsPerPixel(), depth);
        std::vector<uint8_t> buffer(6 * 2 * 4, 0);
        ASSERT_TRUE(loader.GetPixels(buffer.data()));
        // The copy proves that a refused conversion writes nothing into the buffer.
        const std::vector<uint8_t> fetched = buffer;
        EXPECT_FALSE(loader.ConvertPixels(buffer.data(), 0));
        EXPECT_EQ(buffer, fetched);
        ExpectOneMessage(recorder, kDepth, platform::MessageIcon::Warning);
    }
}

TEST(ImageLoaderPlugins, DecodedPictureIsThirtyTwoBitsAndConverts) {
    MessageRecorder recorder;
    const inputstest::PluginFolders folders;
    inputstest::PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    // 2 x 2 at 24 bits: bottom row red, green; top row blue, white.
    const std::string path = folders.Program() + "/picture.tst";
    // 2 pixels at 24 bits make 6-byte rows padded to 8, so the data is two 8-byte rows, stored
    // bottom row first as blue, green, red.
    testsupport::WriteFile(path, inputstest::TestFormatFile(
                                     inputstest::InfoBlock({.width = 2, .height = 2, .bit_count = 24}),
                                     std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}));
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder, &host));
    BeforeTaking before{&loader};
    ASSERT_TRUE(loader.LoadThroughPlugins(path, before.Callback()));
    // The file holds 24 bits a pixel, but the picture taken through the plug-in is held at 32.
    EXPECT_EQ(loader.BitsPerPixel(), 32);
    EXPECT_EQ(loader.Width(), 2u);
    EXPECT_FALSE(loader.PictureHasAlpha());
    EXPECT_EQ(before.calls, 1);
    EXPECT_FALSE(before.held_a_picture);
    EXPECT_EQ(FetchAndConvert(loader),
              (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
    EXPECT_TRUE(recorder.Messages().empty());

    // A file no plug-in reads: the message, and the picture before stays.
    testsupport::WriteText(folders.Program() + "/plain.txt", "text");
    EXPECT_FALSE(loader.LoadThroughPlugins(folders.Program() + "/plain.txt", before.Callback()));
    ExpectOneMessage(recorder, kPluginFailed, platform::MessageIcon::Error);
    EXPECT_EQ(loader.Width(), 2u);
    // The count is still 1, so a failed plug-in load never ran the callback.
    EXPECT_EQ(before.calls, 1);
}

// A path longer than a plug-in's name buffer is never handed to one, and the message says so.
TEST(ImageLoaderPlugins, APathTooLongForPlugInsIsSaidAsSuch) {
    MessageRecorder recorder;
    const inputstest::PluginFolders folders;
    inputstest::PluginFolders::Install(inputstest::kClaimAllPlugin, folders.Program(), "all.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    const inputstest::PluginProbe probe(folders.Program() + "/all.spi");
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder, &host));
    // The path is 1 + 260 + 4 = 265 characters long.
    const std::string path = "/" + std::string(260, 'a') + ".png";
    EXPECT_FALSE(loader.LoadThroughPlugins(path));
    ExpectOneMessage(recorder, "パスが長すぎるためSusieプラグインに渡せません\n" + path, platform::MessageIcon::Error);
    // No decode was attempted, so the path was refused before any plug-in call.
    EXPECT_EQ(probe.GetPictureCalls(), 0);
}

TEST(ImageLoaderPlugins, WithoutAHostNothingIsLoadedOrShown) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    BeforeTaking before{&loader};
    // No host is passed to For, so loading through plug-ins fails without showing any message.
    EXPECT_FALSE(loader.LoadThroughPlugins("/anything.bmp", before.Callback()));
    EXPECT_FALSE(loader.HasPicture());
    EXPECT_EQ(before.calls, 0);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(ImageLoaderPlatformDecoder, KeepsTheDecodersDepthForDrawingOnly) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    for (int depth : {24, 8, 32}) {
        fakes.decoder.decoded = PatternBitmap(300, 100, depth);
        ASSERT_TRUE(loader.LoadWithPlatformDecoder("/photos/a.jpg"));
        EXPECT_EQ(loader.BitsPerPixel(), depth);
        EXPECT_EQ(loader.Width(), 300u);
        ASSERT_NE(loader.Picture(), nullptr);
        // The held rows equal the decoder's output, whatever its depth.
        EXPECT_EQ(loader.Picture()->rows, fakes.decoder.decoded->rows);
        // Only a picture with an alpha channel is blended.
        EXPECT_EQ(loader.PictureHasAlpha(), depth == 32);
    }
    // One decode for each of the three depths in the loop.
    ASSERT_EQ(fakes.decoder.decoded_paths.size(), 3u);
    EXPECT_EQ(fakes.decoder.decoded_paths.back(), "/photos/a.jpg");
    EXPECT_TRUE(recorder.Messages().empty());
    // Its rows are not for fetching.
    std::vector<uint8_t> buffer(300 * 100 * 4);
    // A decoder picture can be drawn, but GetPixels refuses it with the rows message.
    EXPECT_FALSE(loader.GetPixels(buffer.data()));
    ExpectOneMessage(recorder, kRowsFailed, platform::MessageIcon::Error);
}

TEST(ImageLoaderPlatformDecoder, FailureLeavesNoPicture) {
    FakeServices fakes;
    MessageRecorder quiet;
    inputs::ImageLoader loader(fakes.For(quiet));
    fakes.clipboard.bitmap = PatternBitmap(2, 2, 32);
    for (const std::optional<platform::Bitmap>& decoded :
         {std::optional<platform::Bitmap>(), std::optional<platform::Bitmap>(MakeBitmap(4, 4, 24, {1, 2, 3}))}) {
        // A clipboard picture is imported each time, so the failure can be seen to drop it, unlike
        // the clipboard failures, which keep theirs.
        ASSERT_TRUE(loader.ImportClipboard());
        quiet.Clear();
        fakes.decoder.decoded = decoded;
        EXPECT_FALSE(loader.LoadWithPlatformDecoder("/photos/broken.jpg"));
        ExpectOneMessage(quiet, "Jpegファイルの読み込みに失敗しました\n\n/photos/broken.jpg",
                         platform::MessageIcon::Error);
        EXPECT_FALSE(loader.HasPicture());
        EXPECT_EQ(loader.Width(), 0u);
        EXPECT_FALSE(loader.PictureHasAlpha());
    }
}

TEST(ImageLoaderServices, WhatALoaderLacksMakesItsImportsFail) {
    MessageRecorder recorder;
    // Every service except the recorder is null.
    inputs::ImageLoader loader({&recorder, nullptr, nullptr, nullptr});
    BeforeTaking before{&loader};
    // No clipboard: as if it held no picture.
    EXPECT_FALSE(loader.ImportClipboard(before.Callback()));
    ExpectOneMessage(recorder, kNoPicture, platform::MessageIcon::Information);
    // No decoder: no file decodes.
    recorder.Clear();
    EXPECT_FALSE(loader.LoadWithPlatformDecoder("/photos/a.jpg"));
    ExpectOneMessage(recorder, "Jpegファイルの読み込みに失敗しました\n\n/photos/a.jpg", platform::MessageIcon::Error);
    EXPECT_FALSE(loader.HasPicture());
    EXPECT_EQ(before.calls, 0);
}

TEST(ImageLoaderServices, ARunsLoaderImportsAndHandsOutPixelsWithoutAWord) {
    // A run's loader: a clipboard, no decoder, nothing drawn; its messages go to the run.
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader({&recorder, nullptr, &fakes.clipboard, nullptr});
    // One 24-bit pixel padded to a 4-byte row; the stored 10,20,30 (blue, green, red) converts to
    // 30,20,10.
    fakes.clipboard.bitmap = MakeBitmap(1, 1, 24, {10, 20, 30, 0});
    ASSERT_TRUE(loader.ImportClipboard());
    EXPECT_EQ(FetchAndConvert(loader, 0), (std::vector<uint8_t>{30, 20, 10}));
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(ImageLoaderResources, AHeldResourceReplacesThePictureAndMayForgetTheRows) {
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    const platform::Bitmap marker = PatternBitmap(48, 48, 24);
    fakes.clipboard.bitmap = PatternBitmap(3, 2, 32);
    ASSERT_TRUE(loader.ImportClipboard());

    // Held without a copy, in place of the picture; the rows stay but do not match what is held.
    loader.HoldResource(marker, false);
    // The pointer equality shows the loader refers to marker itself, so marker has to stay alive
    // while it is held.
    EXPECT_EQ(loader.Picture().get(), &marker);
    EXPECT_EQ(loader.Width(), 48u);
    EXPECT_EQ(loader.BitsPerPixel(), 24);
    std::vector<uint8_t> buffer(48 * 48 * 4);
    EXPECT_FALSE(loader.GetPixels(buffer.data()));
    ExpectOneMessage(recorder, kRowsFailed, platform::MessageIcon::Error);

    // A platform-decoded picture with alpha is replaced by a resource without.
    fakes.decoder.decoded = PatternBitmap(2, 2, 32);
    ASSERT_TRUE(loader.LoadWithPlatformDecoder("/photos/alpha.png"));
    ASSERT_TRUE(loader.PictureHasAlpha());
    loader.HoldResource(marker, true);
    // Holding the resource clears the alpha flag that the 32-bit decoded picture had set.
    EXPECT_FALSE(loader.PictureHasAlpha());
    EXPECT_EQ(loader.Picture().get(), &marker);
    EXPECT_TRUE(loader.HasPicture());
}

TEST(ImageLoaderLimits, PicturesBeyondThePixelLimitAreRefusedWithTheirSize) {
    MessageRecorder recorder;
    const inputstest::PluginFolders folders;
    // "a" reads the test format without telling sizes beforehand; "b" tells them (GetPictureInfo).
    inputstest::PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "a.spi");
    inputstest::PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "b.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    const inputstest::PluginProbe reader(folders.Program() + "/a.spi");
    const inputstest::PluginProbe teller(folders.Program() + "/b.spi");
    FakeServices fakes;
    // 4 x 3 is 12 pixels: one over a limit of 11.
    inputs::ImageLoader loader(fakes.For(recorder, &host, 11));
    // The size is given as width x height.
    const std::string too_large = "画像が大きすぎるため処理できません (4 x 3)";

    fakes.clipboard.bitmap = PatternBitmap(4, 3, 32);
    BeforeTaking before{&loader};
    // The clipboard picture is refused before before_taking runs, and nothing is left held.
    EXPECT_FALSE(loader.ImportClipboard(before.Callback()));
    ExpectOneMessage(recorder, too_large, platform::MessageIcon::Error);
    EXPECT_EQ(before.calls, 0);
    EXPECT_FALSE(loader.HasPicture());

    // The plug-in that tells the size first is never asked to decode; the other one decodes, and
    // the picture is refused before its rows are converted. Each says the path.
    const std::string path = folders.Program() + "/big.tst";
    testsupport::WriteFile(path, inputstest::TestFormatFile(
                                     inputstest::InfoBlock({.width = 4, .height = -3, .bit_count = 32}),
                                     std::vector<uint8_t>(4 * 3 * 4, 7)));
    recorder.Clear();
    EXPECT_FALSE(loader.LoadThroughPlugins(path, before.Callback()));
    ExpectOneMessage(recorder, too_large + "\n" + path, platform::MessageIcon::Error);
    // One decode by reader and none by teller show where each plug-in's refusal happened.
    EXPECT_EQ(reader.GetPictureCalls(), 1);
    EXPECT_EQ(teller.GetPictureCalls(), 0);
    EXPECT_EQ(before.calls, 0);

    // At the limit itself both load.
    inputs::ImageLoader at_limit(fakes.For(recorder, &host, 12));
    recorder.Clear();
    EXPECT_TRUE(at_limit.ImportClipboard());
    EXPECT_TRUE(at_limit.LoadThroughPlugins(path));
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(ImageLoaderConvert, TakeRgbConvertsAsFetchAndConvertDoAndLetsThePictureGo) {
    for (int depth : {16, 24, 32}) {
        for (int32_t bit_fill_method : {0, 1}) {
            MessageRecorder recorder;
            FakeServices fakes;
            inputs::ImageLoader loader(fakes.For(recorder));
            fakes.clipboard.bitmap = PatternBitmap(5, 3, depth);
            ASSERT_TRUE(loader.ImportClipboard());
            // The expected bytes come from fetch and convert first, because TakeRgb lets the
            // picture go once it is done.
            const std::vector<uint8_t> expected = FetchAndConvert(loader, bit_fill_method);
            ASSERT_EQ(expected.size(), 5u * 3 * 3);
            const platform::ByteBuffer rgb = loader.TakeRgb(bit_fill_method);
            ASSERT_TRUE(rgb) << depth;
            // Only the first 45 bytes (5 x 3 x 3) are compared.
            EXPECT_EQ(std::vector<uint8_t>(rgb.get(), rgb.get() + expected.size()), expected) << depth;
            EXPECT_FALSE(loader.HasPicture());
            EXPECT_TRUE(recorder.Messages().empty());
            // Taken once: nothing is left for a second time.
            EXPECT_FALSE(loader.TakeRgb(bit_fill_method));
            ExpectOneMessage(recorder, kRowsFailed, platform::MessageIcon::Error);
        }
    }
    MessageRecorder recorder;
    FakeServices fakes;
    inputs::ImageLoader loader(fakes.For(recorder));
    // An 8-bit picture is refused by TakeRgb with the same depth warning that ConvertPixels shows.
    fakes.clipboard.bitmap = PatternBitmap(6, 2, 8);
    ASSERT_TRUE(loader.ImportClipboard());
    EXPECT_FALSE(loader.TakeRgb(0));
    ExpectOneMessage(recorder, kDepth, platform::MessageIcon::Warning);
}

}  // namespace
