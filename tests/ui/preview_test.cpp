#include <gtest/gtest.h>

#include "platform/message_recorder.h"
#include "inputs/image_loader.h"
#include "ui/preview_bitmaps.h"
#include "ui/preview_placement.h"
#include "tests/sources/loader_fakes.h"

namespace {

using inputstest::FakePlatform;
using inputstest::FakeSurface;
using inputstest::PatternBitmap;

const std::string kDrawFailed = "プレビュー画像の描画に失敗しました";

struct PlacementCase {
    uint32_t width;
    uint32_t height;
    platform::Rect expected;
};

// Names the case in test listings.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class PreviewPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PreviewPlacement, PutsThePictureInTheBox) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(inputs::PlacePreview(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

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
        return std::to_string(param_info.param.width) + "x" + std::to_string(param_info.param.height);
    });

TEST(PreviewBitmaps, BackgroundIsOneGreyPixel) {
    const platform::Bitmap& background = inputs::BackgroundBitmap();
    EXPECT_EQ(background.width, 1u);
    EXPECT_EQ(background.height, 1u);
    EXPECT_EQ(background.bits_per_pixel, 24);
    ASSERT_EQ(background.rows.size(), 4u);
    // Blue, green, red.
    EXPECT_EQ(background.rows[0], 200);
    EXPECT_EQ(background.rows[1], 208);
    EXPECT_EQ(background.rows[2], 212);
}

TEST(PreviewBitmaps, FolderIsYellowOnTheBackgroundGrey) {
    const platform::Bitmap& folder = inputs::FolderBitmap();
    ASSERT_EQ(folder.width, 48u);
    ASSERT_EQ(folder.height, 48u);
    ASSERT_EQ(folder.bits_per_pixel, 24);
    ASSERT_EQ(folder.rows.size(), 48u * 144u);
    auto at = [&](uint32_t x, uint32_t y_from_top) {
        const uint8_t* pixel = folder.rows.data() + (47 - y_from_top) * 144 + x * 3;
        return std::array<uint8_t, 3>{pixel[2], pixel[1], pixel[0]};
    };
    const std::array<uint8_t, 3> grey{212, 208, 200};
    for (uint32_t corner : {0u, 47u}) {
        EXPECT_EQ(at(corner, 0), grey);
        EXPECT_EQ(at(corner, 47), grey);
    }
    // Most of the middle is yellow: strong red and green, little blue.
    int yellow = 0;
    for (uint32_t y = 12; y < 40; ++y) {
        for (uint32_t x = 6; x < 42; ++x) {
            const auto pixel = at(x, y);
            if (pixel[0] > 200 && pixel[1] > 150 && pixel[2] < 120) ++yellow;
        }
    }
    EXPECT_GT(yellow, 28 * 36 * 3 / 4);
}

struct PreviewFixture : testing::Test {
    platform::MessageRecorder recorder;
    FakePlatform fakes;
    FakeSurface surface;
    inputs::ImageLoader loader{platform::WindowHandle{5}, &surface, nullptr};
};

TEST_F(PreviewFixture, NothingHeldDrawsNothing) {
    EXPECT_FALSE(loader.HasPicture());
    EXPECT_FALSE(loader.DrawPreview());
    EXPECT_TRUE(surface.calls.empty());
}

TEST_F(PreviewFixture, DrawsTheWholePictureIntoItsPlace) {
    fakes.clipboard->bitmap = PatternBitmap(3000, 2000, 32);
    ASSERT_TRUE(loader.ImportClipboard(false));
    ASSERT_TRUE(loader.DrawPreview());
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].source, (platform::Rect{0, 0, 3000, 2000}));
    EXPECT_EQ(surface.calls[0].destination, (platform::Rect{0, 23, 260, 173}));
    EXPECT_FALSE(surface.calls[0].alpha);
    EXPECT_EQ(surface.calls[0].picture.rows, fakes.clipboard->bitmap->rows);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(PreviewFixture, DrawingFailureIsShownAndThePictureStays) {
    fakes.clipboard->bitmap = PatternBitmap(100, 50, 32);
    ASSERT_TRUE(loader.ImportClipboard(false));
    surface.succeeds = false;
    EXPECT_TRUE(loader.DrawPreview());
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kDrawFailed);
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
    EXPECT_EQ(messages[0].owner, platform::WindowHandle{5});
    EXPECT_EQ(loader.Width(), 100u);
}

TEST_F(PreviewFixture, ClearingHoldsAndPaintsTheBackground) {
    fakes.clipboard->bitmap = PatternBitmap(10, 10, 32);
    ASSERT_TRUE(loader.ImportClipboard(false));
    loader.ClearPreview();
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].source, (platform::Rect{0, 0, 1, 1}));
    EXPECT_EQ(surface.calls[0].destination, (platform::Rect{0, 0, 260, 220}));
    EXPECT_EQ(surface.calls[0].picture.rows, inputs::BackgroundBitmap().rows);
    // The background now counts as the held picture and is drawn as one pixel in the middle.
    EXPECT_TRUE(loader.HasPicture());
    EXPECT_EQ(loader.BitsPerPixel(), 24);
    ASSERT_TRUE(loader.DrawPreview());
    EXPECT_EQ(surface.calls[1].destination, (platform::Rect{129, 109, 1, 1}));
    // The clipboard rows are gone with it.
    std::vector<uint8_t> buffer(10 * 10 * 4);
    EXPECT_FALSE(loader.GetPixels(buffer.data()));
}

TEST_F(PreviewFixture, FolderMarkerSitsInTheMiddleAndIsRedrawnThere) {
    loader.ClearPreview();
    loader.ShowFolderMarker();
    ASSERT_EQ(surface.calls.size(), 2u);
    EXPECT_EQ(surface.calls[1].source, (platform::Rect{0, 0, 48, 48}));
    EXPECT_EQ(surface.calls[1].destination, (platform::Rect{106, 86, 48, 48}));
    EXPECT_EQ(surface.calls[1].picture.rows, inputs::FolderBitmap().rows);
    ASSERT_TRUE(loader.DrawPreview());
    EXPECT_EQ(surface.calls[2].destination, (platform::Rect{106, 86, 48, 48}));
    EXPECT_EQ(loader.Width(), 48u);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(PreviewFixture, FailuresOfTheOwnPicturesAreShownToo) {
    surface.succeeds = false;
    loader.ClearPreview();
    loader.ShowFolderMarker();
    loader.PaintBackground();
    const auto texts = recorder.Texts();
    EXPECT_EQ(texts, (std::vector<std::string>{kDrawFailed, kDrawFailed, kDrawFailed}));
    // The folder is held although it could not be drawn.
    EXPECT_EQ(loader.Width(), 48u);
}

TEST_F(PreviewFixture, PaintingTheBackgroundKeepsNothing) {
    loader.PaintBackground();
    EXPECT_FALSE(loader.HasPicture());
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].destination, (platform::Rect{0, 0, 260, 220}));
}

}  // namespace
