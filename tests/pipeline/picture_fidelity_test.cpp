// What of the source's picture stays right in its output besides the size: its colour profile,
// its orientation, its resolution, a grey picture's own samples; and two inputs with one output
// name.

#include <gtest/gtest.h>

#include <filesystem>

#include "inputs/susie/plugin_host.h"
#include "tests/support/colour_profiles.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Status = pipeline::ImageOutcome::Status;
using testsupport::TempDir;

class PictureFidelity : public ::testing::Test {
protected:
    PictureFidelity() { fixture_.option.MaxSizeUnit = engine::kUnitByte; }

    std::string Source() const { return dir_ / "photo.jpg"; }
    std::string Output() const { return dir_ / "out.jpg"; }
    // Runs the source with a target just below its size, so that it is always worked on.
    testsupport::DecodedJpeg RunJustBelow(const Bytes& source) {
        testsupport::WriteFile(Source(), source);
        fixture_.option.MaxSize = static_cast<int32_t>(source.size() - 1);
        fixture_.RunFile(Source(), Output());
        EXPECT_EQ(fixture_.observer.outcomes.back().status, Status::Written) << fixture_.recorder.Texts().size();
        return testsupport::DecodeJpeg(testsupport::ReadFile(Output()));
    }

    TempDir dir_;
    testsupport::RunFixture fixture_;
};

TEST_F(PictureFidelity, AProfileThatIsNotSrgbIsCarriedAndCountedInTheSize) {
    const Bytes profile =
        testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue, 3000);
    const Bytes source = testsupport::EncodeJpeg(testsupport::PhotoLike(96, 64, 3), {.quality = 95, .icc_profile = profile});
    const testsupport::DecodedJpeg output = RunJustBelow(source);
    EXPECT_EQ(output.icc_profile, profile);
    EXPECT_LT(testsupport::FileSize(Output()), source.size());
    // Start of image, JFIF, the profile, then the tables.
    ASSERT_GE(output.markers.size(), 2u);
    EXPECT_EQ(output.markers[0], 0xE0);
    EXPECT_EQ(output.markers[1], 0xE2);

    // With the Exif segment carried too, the Exif segment comes first.
    fixture_.option.SaveExif = 1;
    const Bytes with_exif = testsupport::EncodeJpeg(
        testsupport::PhotoLike(96, 64, 3),
        {.quality = 95, .leading_segments = {testsupport::ExifSegment(100)}, .icc_profile = profile});
    const testsupport::DecodedJpeg both = RunJustBelow(with_exif);
    EXPECT_EQ(both.icc_profile, profile);
    ASSERT_GE(both.markers.size(), 3u);
    EXPECT_EQ((Bytes{both.markers[0], both.markers[1], both.markers[2]}), (Bytes{0xE1, 0xE0, 0xE2}));
}

TEST_F(PictureFidelity, AnSrgbProfileIsLeftOut) {
    const Bytes profile =
        testsupport::IccProfile(testsupport::kSrgbRed, testsupport::kSrgbGreen, testsupport::kSrgbBlue, 3000);
    const testsupport::DecodedJpeg output =
        RunJustBelow(testsupport::EncodeJpeg(testsupport::PhotoLike(96, 64, 3), {.quality = 95, .icc_profile = profile}));
    EXPECT_TRUE(output.icc_profile.empty());
    for (uint8_t marker : output.markers) EXPECT_NE(marker, 0xE2);
}

// A profile whose pieces make no whole is left out, and the run says so: the colours may shift.
TEST_F(PictureFidelity, AProfileWithAPieceMissingIsLeftOutAndSaid) {
    const Bytes profile =
        testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue, 600);
    const std::span<const uint8_t> whole(profile);
    const Bytes source = testsupport::EncodeJpeg(
        testsupport::PhotoLike(96, 64, 3),
        {.quality = 95, .leading_segments = {testsupport::IccProfileSegment(1, 3, whole.first(300)),
                                             testsupport::IccProfileSegment(3, 3, whole.subspan(300))}});
    const testsupport::DecodedJpeg output = RunJustBelow(source);
    EXPECT_TRUE(output.icc_profile.empty());
    EXPECT_EQ(fixture_.recorder.Texts(),
              std::vector<std::string>{"カラープロファイルの一部が欠けているため、プロファイルなしで書き込みます\n" + Source()});
}

// A profile goes with the output only when it describes pixels like the output's: "RGB " for a
// colour output, "GRAY" for a grey one.
TEST_F(PictureFidelity, AProfileOfAnotherColourSpaceThanTheOutputsIsLeftOut) {
    using testsupport::JpegColor;
    const auto profile = [](const char* colour_space) {
        return testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue, 500,
                                       colour_space);
    };
    const struct {
        const char* name;
        JpegColor color;
        bool grey_output;
        Bytes profile;
        bool carried;
    } cases[] = {
        {"RGB profile, colour output", JpegColor::Rgb, false, profile("RGB "), true},
        {"RGB profile, grey output", JpegColor::Rgb, true, profile("RGB "), false},
        {"RGB profile on a grey source", JpegColor::Grey, false, profile("RGB "), false},
        {"grey profile on a grey source", JpegColor::Grey, false, profile("GRAY"), true},
        {"grey profile, grey output of a colour source", JpegColor::Rgb, true, profile("GRAY"), false},
        {"CMYK profile on a colour source", JpegColor::Rgb, false, profile("CMYK"), false},
    };
    for (const auto& c : cases) {
        fixture_.option.GrayScale = c.grey_output ? 1 : 0;
        const testsupport::DecodedJpeg output = RunJustBelow(
            testsupport::EncodeJpeg(testsupport::PhotoLike(96, 64, 3), {.quality = 95, .color = c.color, .icc_profile = c.profile}));
        EXPECT_EQ(output.icc_profile, c.carried ? c.profile : Bytes{}) << c.name;
    }
}

// A CMYK photo with its printing profile comes out in the colours that the profile gives its
// inks, as sRGB, and carries no profile (the one it had describes inks).
TEST_F(PictureFidelity, ACmykPictureComesOutInItsProfilesColoursAsSrgb) {
    const Bytes profile = testsupport::CmykProfile(
        {.cyan = {0, 158, 224}, .magenta = {226, 0, 122}, .yellow = {255, 237, 0}, .black = {0, 0, 0}});
    // Left half cyan ink, right half magenta and yellow: stored as the inks' absence.
    testsupport::Rgb picture{64, 32, {}};
    for (uint32_t i = 0; i < 64 * 32; ++i) {
        const bool left = i % 64 < 32;
        picture.pixels.insert(picture.pixels.end(), {uint8_t(left ? 0 : 255), uint8_t(left ? 255 : 0), uint8_t(left ? 255 : 0)});
    }
    const testsupport::DecodedJpeg output = RunJustBelow(testsupport::EncodeJpeg(
        picture, {.quality = 100, .color = testsupport::JpegColor::AdobeCmyk, .icc_profile = profile}));
    EXPECT_TRUE(output.icc_profile.empty());
    ASSERT_EQ(output.components, 3);
    const uint8_t* cyan = &output.samples[(16 * 64 + 16) * 3];
    const uint8_t* red = &output.samples[(16 * 64 + 48) * 3];
    const uint8_t expected_cyan[3] = {0, 158, 224}, expected_red[3] = {226, 0, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(cyan[c], expected_cyan[c], 4) << "cyan, channel " << c;
        EXPECT_NEAR(red[c], expected_red[c], 4) << "magenta and yellow, channel " << c;
    }
}

// A 3 x 2 grey picture with its Exif orientation, not carried: the output holds the pixels as a
// viewer shows them, and no tag that says otherwise.
TEST_F(PictureFidelity, EveryOrientationComesOutUpright) {
    // Stored:  a b c      a=0   b=100 c=200
    //          d e f      d=50  e=150 f=250
    const Bytes stored = {0, 100, 200, 50, 150, 250};
    const struct {
        uint16_t orientation;
        uint32_t width;
        Bytes upright;
    } cases[] = {
        {1, 3, {0, 100, 200, 50, 150, 250}},  // a b c / d e f
        {2, 3, {200, 100, 0, 250, 150, 50}},  // c b a / f e d
        {3, 3, {250, 150, 50, 200, 100, 0}},  // f e d / c b a
        {4, 3, {50, 150, 250, 0, 100, 200}},  // d e f / a b c
        {5, 2, {0, 50, 100, 150, 200, 250}},  // a d / b e / c f
        {6, 2, {50, 0, 150, 100, 250, 200}},  // d a / e b / f c
        {7, 2, {250, 200, 150, 100, 50, 0}},  // f c / e b / d a
        {8, 2, {200, 250, 100, 150, 0, 50}},  // c f / b e / a d
    };
    testsupport::Rgb picture{3, 2, {}};
    for (uint8_t value : stored) picture.pixels.insert(picture.pixels.end(), {value, value, value});
    for (const auto& c : cases) {
        for (bool big_endian : {false, true}) {
            const Bytes source = testsupport::EncodeJpeg(
                picture, {.quality = 100,
                          .color = testsupport::JpegColor::Grey,
                          .leading_segments = {testsupport::ExifOrientationSegment(c.orientation, big_endian)}});
            const testsupport::DecodedJpeg output = RunJustBelow(source);
            ASSERT_EQ(output.width, c.width) << c.orientation;
            ASSERT_EQ(output.samples.size(), c.upright.size()) << c.orientation;
            for (size_t i = 0; i < c.upright.size(); ++i) {
                EXPECT_NEAR(output.samples[i], c.upright[i], 12) << "orientation " << c.orientation << " pixel " << i;
            }
            for (uint8_t marker : output.markers) EXPECT_NE(marker, 0xE1) << "an Exif segment was left";
        }
    }
}

// At the lowest quality, over the target, the output goes without its Exif segment: with no tag
// left to say how to turn it, its pixels are upright.
TEST_F(PictureFidelity, WrittenAtTheFloorWithoutItsExifThePictureIsUpright) {
    fixture_.option.SaveExif = 1;
    fixture_.option.EnableLowestQuality = true;
    fixture_.option.LowestQuality = 90;
    // Stored 96 x 64, dark on the left, bright on the right, with grain that only a high quality
    // keeps; orientation 6 shows the stored left side at the top.
    testsupport::Rgb stored = testsupport::Noise(96, 64);
    for (size_t i = 0; i < stored.pixels.size(); ++i) {
        const int base = (i / 3) % 96 < 48 ? 40 : 220;
        stored.pixels[i] = static_cast<uint8_t>(base - 16 + stored.pixels[i] % 33);
    }
    const Bytes source = testsupport::EncodeJpeg(
        stored, {.quality = 100, .leading_segments = {testsupport::ExifOrientationSegment(6)}});
    testsupport::WriteFile(Source(), source);
    fixture_.option.MaxSize = 1500;  // above the size at quality 0, below the one at 90
    fixture_.RunFile(Source(), Output());
    ASSERT_EQ(fixture_.observer.outcomes.back().status, Status::WrittenOverTarget)
        << (fixture_.recorder.Texts().empty() ? "" : fixture_.recorder.Texts().back());
    const Bytes written = testsupport::ReadFile(Output());
    EXPECT_EQ(fixture_.observer.outcomes.back().size, written.size());
    const testsupport::DecodedJpeg output = testsupport::DecodeJpeg(written);
    for (uint8_t marker : output.markers) EXPECT_NE(marker, 0xE1) << "an Exif segment was written";
    ASSERT_EQ(output.width, 64u);
    ASSERT_EQ(output.height, 96u);
    const auto at = [&output](uint32_t x, uint32_t y) { return output.samples[(y * output.width + x) * 3]; };
    for (uint32_t x : {8u, 32u, 56u}) {
        EXPECT_NEAR(at(x, 16), 40, 24) << "top, column " << x;
        EXPECT_NEAR(at(x, 80), 220, 24) << "bottom, column " << x;
    }
}

// With the Exif segment carried, its tag still says how to turn the picture: pixels stay as stored.
TEST_F(PictureFidelity, WithExifCarriedThePixelsAndTheTagStay) {
    fixture_.option.SaveExif = 1;
    const Bytes segment = testsupport::ExifOrientationSegment(6);
    const Bytes source = testsupport::EncodeJpeg(testsupport::PhotoLike(48, 32, 2), {.quality = 95, .leading_segments = {segment}});
    const testsupport::DecodedJpeg output = RunJustBelow(source);
    EXPECT_EQ(output.width, 48u);
    const Bytes written = testsupport::ReadFile(Output());
    EXPECT_TRUE(std::equal(segment.begin(), segment.end(), written.begin() + 2));
}

TEST_F(PictureFidelity, TheSourcesResolutionIsKept) {
    const testsupport::DecodedJpeg output = RunJustBelow(testsupport::EncodeJpeg(
        testsupport::PhotoLike(64, 64, 4), {.quality = 95, .set_density = true, .density_unit = 1, .x_density = 300, .y_density = 300}));
    EXPECT_TRUE(output.saw_jfif);
    EXPECT_EQ(output.density_unit, 1);
    EXPECT_EQ(output.x_density, 300);
    EXPECT_EQ(output.y_density, 300);

    // Turned a quarter, a picture's horizontal and vertical densities change places.
    const testsupport::DecodedJpeg turned = RunJustBelow(testsupport::EncodeJpeg(
        testsupport::PhotoLike(64, 48, 4),
        {.quality = 95, .leading_segments = {testsupport::ExifOrientationSegment(8)}, .set_density = true,
         .density_unit = 2, .x_density = 100, .y_density = 40}));
    EXPECT_EQ(turned.width, 48u);
    EXPECT_EQ(turned.density_unit, 2);
    EXPECT_EQ(turned.x_density, 40);
    EXPECT_EQ(turned.y_density, 100);
}

// A grey source is coded from its own samples: a neutral grey keeps its level, where a detour
// through R, G, B and the grey formula would lose a step.
TEST_F(PictureFidelity, AGreySourceGivesAGreyOutputOfTheSamePixels) {
    // Quality 100 (the floor) codes every level exactly, so a level lost on the way would show.
    fixture_.option.EnableLowestQuality = 1;
    fixture_.option.LowestQuality = 100;
    for (uint8_t level : {128, 1, 200}) {
        // Left half one level, right half noise (so that lower qualities are smaller).
        testsupport::Rgb picture = testsupport::Noise(64, 32, level);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                for (int c = 0; c < 3; ++c) picture.pixels[(y * 64 + x) * 3 + c] = level;
            }
        }
        const Bytes source = testsupport::EncodeJpeg(picture, {.quality = 100, .color = testsupport::JpegColor::Grey});
        testsupport::WriteFile(Source(), source);
        fixture_.option.MaxSize = static_cast<int32_t>(source.size() - 1);
        fixture_.RunFile(Source(), Output());
        ASSERT_EQ(fixture_.observer.outcomes.back().status, Status::WrittenOverTarget);
        const testsupport::DecodedJpeg output = testsupport::DecodeJpeg(testsupport::ReadFile(Output()));
        ASSERT_EQ(output.components, 1);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(output.samples[y * 64 + x], level) << int(level);
        }
    }
}

// An 8-bit bitmap with a colour table of the 256 greys and a density in pixels per metre.
Bytes GreyBitmap(const testsupport::Rgb& picture, uint32_t pixels_per_metre) {
    const auto put = [](Bytes& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t row_bytes = (picture.width + 3) / 4 * 4;
    const uint32_t offset = 14 + 40 + 256 * 4;
    Bytes file = {'B', 'M'};
    put(file, offset + row_bytes * picture.height, 4);
    put(file, 0, 4);
    put(file, offset, 4);
    for (uint32_t value : {40u, picture.width, picture.height}) put(file, value, 4);
    put(file, 1, 2);
    put(file, 8, 2);
    for (uint32_t value : {0u, row_bytes * picture.height, pixels_per_metre, pixels_per_metre, 256u, 0u}) put(file, value, 4);
    for (uint32_t level = 0; level < 256; ++level) put(file, level * 0x010101u, 4);
    for (uint32_t stored = 0; stored < picture.height; ++stored) {
        const uint32_t y = picture.height - 1 - stored;  // bottom row first
        for (uint32_t x = 0; x < row_bytes; ++x) {
            file.push_back(x < picture.width ? picture.pixels[(y * picture.width + x) * 3] : 0);
        }
    }
    return file;
}

// A grey bitmap read by the shipped plug-in is coded grey from its own levels, as a grey JPEG
// is, and a scan's 300 dpi stays with it.
TEST_F(PictureFidelity, AGreyBitmapStaysGreyAndKeepsItsDensity) {
    testsupport::PluginFolders folders;
    testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, folders.Program(), "ifbmp.spi");
    inputs::SusiePluginHost host(fixture_.recorder, testsupport::TestPluginCalls());
    fixture_.plugin_patterns += host.LoadPlugins({true, folders.Program()});
    fixture_.services.plugins = &host;
    // Quality 100 (the floor) codes every level exactly, so a level lost on the way would show.
    fixture_.option.EnableLowestQuality = 1;
    fixture_.option.LowestQuality = 100;
    // Left half level 128, right half grey noise (so that lower qualities are smaller).
    testsupport::Rgb picture = testsupport::Noise(64, 32, 5);
    for (size_t i = 0; i < picture.pixels.size(); i += 3) {
        const bool left = (i / 3) % 64 < 32;
        const uint8_t level = left ? 128 : picture.pixels[i];
        picture.pixels[i] = picture.pixels[i + 1] = picture.pixels[i + 2] = level;
    }
    const std::string source = dir_ / "scan.bmp";
    testsupport::WriteFile(source, GreyBitmap(picture, 11811));  // 300 dots per inch
    fixture_.option.MaxSize = 1000;  // above the size at quality 0, below the one at 100
    fixture_.RunToEnd(fixture_.Request(pipeline::InputKind::PluginFile, source, Output()));
    ASSERT_EQ(fixture_.observer.outcomes.back().status, Status::WrittenOverTarget)
        << (fixture_.recorder.Texts().empty() ? "" : fixture_.recorder.Texts().back());

    const testsupport::DecodedJpeg output = testsupport::DecodeJpeg(testsupport::ReadFile(Output()));
    ASSERT_EQ(output.components, 1);
    EXPECT_TRUE(output.saw_jfif);
    EXPECT_EQ(output.density_unit, 1);
    EXPECT_EQ(output.x_density, 300);
    EXPECT_EQ(output.y_density, 300);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(output.samples[y * 64 + x], 128) << x << ", " << y;
    }
}

// Two inputs of one run with one output name: the output written first stays, the later input is
// skipped with the same-name message.
TEST_F(PictureFidelity, TwoInputsWithOneOutputNameNeverReplaceEachOther) {
    testsupport::PluginFolders folders;
    testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, folders.Program(), "ifbmp.spi");
    inputs::SusiePluginHost host(fixture_.recorder, testsupport::TestPluginCalls());
    fixture_.plugin_patterns += host.LoadPlugins({true, folders.Program()});
    fixture_.services.plugins = &host;
    std::filesystem::create_directories(dir_ / "in");
    std::filesystem::create_directories(dir_ / "out");
    testsupport::WriteFile(dir_ / "in/photo.jpg", testsupport::EncodeJpeg(testsupport::PhotoLike(160, 120, 1), {.quality = 95}));
    testsupport::WriteFile(dir_ / "in/photo.bmp", testsupport::EncodeBmp(testsupport::PhotoLike(40, 30, 2)));
    fixture_.option.MaxSize = 4000;
    fixture_.RunToEnd(fixture_.Request(pipeline::InputKind::Folder, dir_ / "in", dir_ / "out"));

    const auto& outcomes = fixture_.observer.outcomes;
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, Status::Written);
    EXPECT_EQ(outcomes[1].status, Status::Skipped);
    // In name order, photo.bmp comes first and takes the name.
    EXPECT_EQ(outcomes[0].source, dir_ / "in/photo.bmp");
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out/photo.jpg")).width, 40u);
    EXPECT_EQ(fixture_.recorder.Texts(),
              std::vector<std::string>{"同じ名前のファイルが既にあるため処理をスキップします\n" + outcomes[1].source +
                                       "\n出力先\t: " + (dir_ / "out/photo.jpg") + "\n書き込み済みの入力\t: " +
                                       outcomes[0].source});
}

}  // namespace
