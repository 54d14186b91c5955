// The main window's preview: where a picture lands in the 260 x 220 box, the program's own
// pictures, and what ui::Preview draws for the picture its image loader holds. The surface records
// the drawing calls in place of the preview frame's canvas.

#include "ui/preview.h"

#include <gtest/gtest.h>

#include "inputs/image_loader.h"
#include "inputs/susie/plugin_host.h"
#include "tests/inputs/loader_fakes.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"
#include "ui/preview_bitmaps.h"
#include "ui/preview_placement.h"

namespace {

using inputstest::FakeServices;
using inputstest::PatternBitmap;
using testsupport::MessageRecorder;

// The text every failed drawing is reported with.
const std::string kDrawFailed = "プレビュー画像の描画に失敗しました";

// One recorded StretchDraw call, with its arguments exactly as passed.
struct DrawCall {
    platform::Bitmap picture;
    ui::Rect source;
    ui::Rect destination;
    bool alpha = false;
};

// Records every call, failed ones included, and answers with `succeeds`, so tests can make drawing
// fail on demand.
class FakeSurface : public ui::PreviewSurface {
public:
    bool succeeds = true;
    std::vector<DrawCall> calls;

    bool StretchDraw(const platform::Bitmap& picture, const ui::Rect& source, const ui::Rect& destination,
                     bool alpha) override {
        calls.push_back({picture, source, destination, alpha});
        return succeeds;
    }
};

struct PlacementCase {
    uint32_t width;
    uint32_t height;
    ui::Rect expected;
};

// Names the case in test listings.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

// Each PlacementCase becomes its own test, with the name built below from the size.
class PreviewPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PreviewPlacement, PutsThePictureInTheBox) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(ui::PlacePreview(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

// A picture smaller than the box is centred without scaling. For example, 100 x 50 lands at x =
// (260 - 100) / 2 = 80 and y = (220 - 50) / 2 = 85; 1 x 1 lands at 129, 109 because the halves are
// truncated. The 4000000000 cases check that products with the box sides are computed without
// wrapping.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PreviewPlacement,
    testing::Values(PlacementCase{100, 50, {80, 85, 100, 50}}, PlacementCase{520, 100, {0, 85, 260, 50}},
                    PlacementCase{100, 440, {105, 0, 50, 220}}, PlacementCase{3000, 2000, {0, 23, 260, 173}},
                    PlacementCase{2000, 3000, {57, 0, 146, 220}}, PlacementCase{1000, 1000, {20, 0, 220, 220}},
                    // Equal excesses fit the width; the height is then squeezed into the box.
                    PlacementCase{600, 560, {0, -11, 260, 220}}, PlacementCase{261, 221, {0, 0, 260, 220}},
                    PlacementCase{260, 220, {0, 0, 260, 220}}, PlacementCase{1, 1, {129, 109, 1, 1}},
                    PlacementCase{48, 48, {106, 86, 48, 48}}, PlacementCase{261, 220, {0, 0, 260, 220}},
                    // Sizes whose products overflow 32 bits.
                    PlacementCase{4000000000u, 1, {0, 110, 260, 0}},
                    PlacementCase{4000000000u, 4000000000u, {20, 0, 220, 220}}),
    [](const testing::TestParamInfo<PlacementCase>& param_info) {
        // Names such as "100x50" keep each instance apart in test listings.
        return std::to_string(param_info.param.width) + "x" + std::to_string(param_info.param.height);
    });

TEST(PreviewBitmaps, BackgroundIsOneGreyPixel) {
    const platform::Bitmap& background = ui::BackgroundBitmap();
    EXPECT_EQ(background.width, 1u);
    EXPECT_EQ(background.height, 1u);
    // Twenty-four bits per pixel with a row padded to four bytes explains the four-byte rows size
    // asserted next.
    EXPECT_EQ(background.bits_per_pixel, 24);
    ASSERT_EQ(background.rows.size(), 4u);
    // Blue, green, red.
    EXPECT_EQ(background.rows[0], 200);
    EXPECT_EQ(background.rows[1], 208);
    EXPECT_EQ(background.rows[2], 212);
}

TEST(PreviewBitmaps, FolderIsYellowOnTheBackgroundGrey) {
    const platform::Bitmap& folder = ui::FolderBitmap();
    ASSERT_EQ(folder.width, 48u);
    ASSERT_EQ(folder.height, 48u);
    ASSERT_EQ(folder.bits_per_pixel, 24);
    // Each row is 48 * 3 = 144 bytes, already a multiple of four, so no padding is added.
    ASSERT_EQ(folder.rows.size(), 48u * 144u);
    // Rows are stored bottom-up, so a top-based y reads row 47 - y. The pixel's bytes are reversed
    // from blue, green, red into red, green, blue.
    auto at = [&](uint32_t x, uint32_t y_from_top) {
        const uint8_t* pixel = folder.rows.data() + (47 - y_from_top) * 144 + x * 3;
        return std::array<uint8_t, 3>{pixel[2], pixel[1], pixel[0]};
    };
    // The background's bytes 200, 208, 212 in red-first order.
    const std::array<uint8_t, 3> grey{212, 208, 200};
    for (uint32_t corner : {0u, 47u}) {
        EXPECT_EQ(at(corner, 0), grey);
        EXPECT_EQ(at(corner, 47), grey);
    }
    // Most of the middle is yellow: strong red and green, little blue.
    int yellow = 0;
    // This samples the 28 x 36 inner area, leaving out the margins where the folder's edge and the
    // grey background meet.
    for (uint32_t y = 12; y < 40; ++y) {
        for (uint32_t x = 6; x < 42; ++x) {
            const auto pixel = at(x, y);
            if (pixel[0] > 200 && pixel[1] > 150 && pixel[2] < 120) ++yellow;
        }
    }
    // More than 28 * 36 * 3 / 4 = 756 of the 1008 sampled pixels must count as yellow.
    EXPECT_GT(yellow, 28 * 36 * 3 / 4);
}

// A preview as the main window has one: its loader, its surface and its boxes.
struct PreviewFixture : testing::Test {
    // Members are built in declaration order, so fakes and recorder exist before the loader uses
    // them, and the loader and surface exist before the preview.
    MessageRecorder recorder;
    FakeServices fakes;
    FakeSurface surface;
    inputs::ImageLoader loader{fakes.For(recorder)};
    ui::Preview preview{loader, surface, recorder};

    // The drawing failure, as every failure of the preview is shown.
    void ExpectDrawFailures(size_t count) const {
        const auto messages = recorder.Messages();
        ASSERT_EQ(messages.size(), count);
        for (const testsupport::RecordedMessage& message : messages) {
            EXPECT_EQ(message.text, kDrawFailed);
            EXPECT_EQ(message.title, "Tessavo");
            EXPECT_EQ(message.style.icon, platform::MessageIcon::Error);
        }
    }
};

TEST_F(PreviewFixture, NothingHeldDrawsNothing) {
    EXPECT_FALSE(loader.HasPicture());
    // With no held picture, DrawPreview returns false and never reaches the surface.
    EXPECT_FALSE(preview.DrawPreview());
    EXPECT_TRUE(surface.calls.empty());
    EXPECT_TRUE(recorder.Messages().empty());
}

// The whole 3000 x 2000 source goes to the same place the placement cases give that size, 0, 23,
// 260, 173.
TEST_F(PreviewFixture, DrawsTheWholePictureIntoItsPlace) {
    fakes.clipboard.bitmap = PatternBitmap(3000, 2000, 32);
    ASSERT_TRUE(loader.ImportClipboard());
    ASSERT_TRUE(preview.DrawPreview());
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].source, (ui::Rect{0, 0, 3000, 2000}));
    EXPECT_EQ(surface.calls[0].destination, (ui::Rect{0, 23, 260, 173}));
    EXPECT_FALSE(surface.calls[0].alpha);
    EXPECT_EQ(surface.calls[0].picture.rows, fakes.clipboard.bitmap->rows);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(PreviewFixture, DrawingFailureIsShownAndThePictureStays) {
    fakes.clipboard.bitmap = PatternBitmap(100, 50, 32);
    ASSERT_TRUE(loader.ImportClipboard());
    surface.succeeds = false;
    // DrawPreview still returns true when the surface fails, because a picture is held; the
    // failure shows only as a message.
    EXPECT_TRUE(preview.DrawPreview());
    ExpectDrawFailures(1);
    EXPECT_EQ(loader.Width(), 100u);
}

// ClearPreview stretches the one grey pixel over the whole box and makes it the held picture in
// place of the clipboard one.
TEST_F(PreviewFixture, ClearingHoldsAndPaintsTheBackground) {
    fakes.clipboard.bitmap = PatternBitmap(10, 10, 32);
    ASSERT_TRUE(loader.ImportClipboard());
    preview.ClearPreview();
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].source, (ui::Rect{0, 0, 1, 1}));
    EXPECT_EQ(surface.calls[0].destination, (ui::Rect{0, 0, 260, 220}));
    EXPECT_EQ(surface.calls[0].picture.rows, ui::BackgroundBitmap().rows);
    // The background now counts as the held picture and is drawn as one pixel in the middle.
    EXPECT_TRUE(loader.HasPicture());
    EXPECT_EQ(loader.BitsPerPixel(), 24);
    ASSERT_TRUE(preview.DrawPreview());
    ASSERT_EQ(surface.calls.size(), 2u);
    // One pixel is centred at (260 - 1) / 2 = 129 and (220 - 1) / 2 = 109.
    EXPECT_EQ(surface.calls[1].destination, (ui::Rect{129, 109, 1, 1}));
    // The clipboard rows are gone with it.
    std::vector<uint8_t> buffer(10 * 10 * 4);
    EXPECT_FALSE(loader.GetPixels(buffer.data()));
}

// The 48 x 48 folder sits at (260 - 48) / 2 = 106 and (220 - 48) / 2 = 86. It becomes the held
// picture, so DrawPreview puts it in the same place.
TEST_F(PreviewFixture, FolderMarkerSitsInTheMiddleAndIsRedrawnThere) {
    preview.ClearPreview();
    preview.ShowFolderMarker();
    ASSERT_EQ(surface.calls.size(), 2u);
    EXPECT_EQ(surface.calls[1].source, (ui::Rect{0, 0, 48, 48}));
    EXPECT_EQ(surface.calls[1].destination, (ui::Rect{106, 86, 48, 48}));
    EXPECT_EQ(surface.calls[1].picture.rows, ui::FolderBitmap().rows);
    ASSERT_TRUE(preview.DrawPreview());
    ASSERT_EQ(surface.calls.size(), 3u);
    EXPECT_EQ(surface.calls[2].destination, (ui::Rect{106, 86, 48, 48}));
    EXPECT_EQ(loader.Width(), 48u);
    EXPECT_TRUE(recorder.Messages().empty());
}

// Each of the three failing draws is reported once, in the same way as a failure of a loaded
// picture.
TEST_F(PreviewFixture, FailuresOfTheOwnPicturesAreShownToo) {
    surface.succeeds = false;
    preview.ClearPreview();
    preview.ShowFolderMarker();
    preview.PaintBackground();
    ExpectDrawFailures(3);
    // The folder is held although it could not be drawn.
    EXPECT_EQ(loader.Width(), 48u);
}

// Unlike ClearPreview, painting the background leaves the loader holding nothing.
TEST_F(PreviewFixture, PaintingTheBackgroundKeepsNothing) {
    preview.PaintBackground();
    EXPECT_FALSE(loader.HasPicture());
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].destination, (ui::Rect{0, 0, 260, 220}));
}

// Importing through the preview paints only the background; the picture itself waits for
// DrawPreview.
TEST_F(PreviewFixture, AClipboardImportPaintsTheBackgroundOnceItsChecksHavePassed) {
    fakes.clipboard.bitmap = PatternBitmap(5, 2, 32);
    ASSERT_TRUE(preview.ImportClipboard());
    // The background over the whole box, nothing else yet.
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].picture.width, 1u);
    EXPECT_EQ(surface.calls[0].source, (ui::Rect{0, 0, 1, 1}));
    EXPECT_EQ(surface.calls[0].destination, (ui::Rect{0, 0, 260, 220}));
    EXPECT_EQ(loader.Width(), 5u);
    EXPECT_TRUE(recorder.Messages().empty());

    // A failed import paints nothing and keeps the picture.
    fakes.clipboard.has_bitmap = false;
    EXPECT_FALSE(preview.ImportClipboard());
    EXPECT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(loader.Width(), 5u);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"クリップボードに画像データがありません"});
}

// The import still succeeds with a 16-bit picture even when the background cannot be painted; only
// the drawing failure is reported.
TEST_F(PreviewFixture, ABackgroundThatCannotBePaintedDoesNotStopTheImport) {
    surface.succeeds = false;
    fakes.clipboard.bitmap = PatternBitmap(3, 3, 16);
    EXPECT_TRUE(preview.ImportClipboard());
    ExpectDrawFailures(1);
    EXPECT_EQ(loader.BitsPerPixel(), 16);
}

TEST_F(PreviewFixture, APluginImportPaintsTheBackgroundOnlyForAPicture) {
    const inputstest::PluginFolders folders;
    inputstest::PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    // This loader gets the plug-in host as well, so LoadThroughPlugins can hand files to the
    // reader plug-in.
    inputs::ImageLoader plugin_loader(fakes.For(recorder, &host));
    ui::Preview plugin_preview(plugin_loader, surface, recorder);
    const std::string path = folders.Current() + "/picture.tst";
    // A 3 x 2 test-format file whose 24 pixel bytes are all 7.
    testsupport::WriteFile(path, inputstest::TestFormatFile(inputstest::InfoBlock({.width = 3, .height = 2}),
                                                            std::vector<uint8_t>(3 * 2 * 4, 7)));
    ASSERT_TRUE(plugin_preview.LoadThroughPlugins(path));
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].destination, (ui::Rect{0, 0, 260, 220}));
    ASSERT_TRUE(plugin_preview.DrawPreview());
    ASSERT_EQ(surface.calls.size(), 2u);
    // 3 x 2 is centred at (260 - 3) / 2 = 128 and (220 - 2) / 2 = 109.
    EXPECT_EQ(surface.calls[1].destination, (ui::Rect{128, 109, 3, 2}));
    EXPECT_TRUE(recorder.Messages().empty());

    testsupport::WriteText(folders.Current() + "/plain.txt", "text");
    // No plug-in takes the text file, so nothing is painted and a single message tells of the
    // failed load.
    EXPECT_FALSE(plugin_preview.LoadThroughPlugins(folders.Current() + "/plain.txt"));
    EXPECT_EQ(surface.calls.size(), 2u);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Susieプラグインを介しての画像読み込みに失敗しました"});
}

// Each depth replaces the held picture. A 300 x 100 picture fits the width, and its 86-pixel
// height is centred at y = (220 - 86) / 2 = 67.
TEST_F(PreviewFixture, OnlyAPlatformDecodedPictureWithAlphaIsBlended) {
    for (int depth : {24, 8, 32}) {
        fakes.decoder.decoded = PatternBitmap(300, 100, depth);
        ASSERT_TRUE(loader.LoadWithPlatformDecoder("/photos/a.jpg"));
        ASSERT_TRUE(preview.DrawPreview());
        ASSERT_FALSE(surface.calls.empty());
        EXPECT_EQ(surface.calls.back().alpha, depth == 32) << depth;
        EXPECT_EQ(surface.calls.back().picture.bits_per_pixel, depth);
        EXPECT_EQ(surface.calls.back().destination, (ui::Rect{0, 67, 260, 86})) << depth;
    }
    // A clipboard picture of 32 bits is not: its fourth byte is no alpha.
    fakes.clipboard.bitmap = PatternBitmap(2, 2, 32);
    ASSERT_TRUE(loader.ImportClipboard());
    ASSERT_TRUE(preview.DrawPreview());
    EXPECT_FALSE(surface.calls.back().alpha);
    EXPECT_TRUE(recorder.Messages().empty());

    // After a failed decoding nothing is held and nothing is drawn.
    fakes.decoder.decoded.reset();
    // Clearing the record lets the last check see that the failed load drew nothing new.
    surface.calls.clear();
    EXPECT_FALSE(loader.LoadWithPlatformDecoder("/photos/broken.jpg"));
    EXPECT_FALSE(preview.DrawPreview());
    EXPECT_TRUE(surface.calls.empty());
}

}  // namespace
