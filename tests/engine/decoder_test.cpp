/*
 * Checks engine::DecodeJpeg against libjpeg's own decoding and against each way it can refuse a
 * stream. Pictures come from the test support encoder, some with patched bytes, and each test
 * checks the DecodedPicture's size, samples, markers, profile state or failure kind. Colour tests
 * compare with a reference decode or with known colours within a tolerance. Limit tests pass
 * DecodeLimits fields such as max_pixels, max_scans and a stop token. A death test runs one decode
 * in a child process with a capped address space to reach the out-of-memory path.
 */
#include "engine/jpeg/decoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

#include "tests/support/colour_profiles.h"
#include "tests/support/pictures.h"

namespace {

// Decodes with default limits, which the refusal tests below override through the third argument.
engine::DecodedPicture Decode(const std::vector<uint8_t>& bytes) { return engine::DecodeJpeg(bytes.data(), bytes.size()); }

// What libjpeg itself makes of the stream: R, G, B, or grey levels.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& stream) { return testsupport::DecodeJpeg(stream).samples; }

// Copies width * height * components bytes, with the product computed in 64 bits so a large
// picture's size does not wrap in 32-bit arithmetic.
std::vector<uint8_t> Pixels(const engine::DecodedPicture& picture) {
    return std::vector<uint8_t>(picture.samples.get(),
                                picture.samples.get() + uint64_t{picture.width} * picture.height * picture.components);
}

TEST(Decoder, ColourAndGreyStreamsGiveLibjpegsSamplesRowsTopToBottom) {
    for (auto color : {testsupport::JpegColor::Rgb, testsupport::JpegColor::Grey}) {
        // 41 by 23 is not a multiple of 8, so partial blocks at the right and bottom edges are
        // covered too.
        const std::vector<uint8_t> stream = testsupport::EncodeJpeg(testsupport::PhotoLike(41, 23), {.quality = 90, .color = color});
        const engine::DecodedPicture result = Decode(stream);
        ASSERT_TRUE(result.ok()) << result.codec_message;
        EXPECT_EQ(result.width, 41u);
        EXPECT_EQ(result.height, 23u);
        // A grey stream stays one sample a pixel.
        EXPECT_EQ(result.components, color == testsupport::JpegColor::Grey ? 1 : 3);
        // Byte-for-byte equality with libjpeg's own output means no extra conversion or row
        // reordering happens on the way.
        EXPECT_EQ(Pixels(result), Reference(stream));
    }
}

TEST(Decoder, TheSourcesDensityAndProfileComeWithThePixels) {
    const std::vector<uint8_t> profile =
        testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue, 70000);
    const engine::DecodedPicture tagged = Decode(testsupport::EncodeJpeg(
        testsupport::PhotoLike(16, 16),
        {.set_density = true, .density_unit = 1, .x_density = 300, .y_density = 150, .icc_profile = profile}));
    ASSERT_TRUE(tagged.ok());
    EXPECT_TRUE(tagged.markers.has_density);
    EXPECT_EQ(tagged.markers.density_unit, 1);
    EXPECT_EQ(tagged.markers.x_density, 300);
    EXPECT_EQ(tagged.markers.y_density, 150);
    EXPECT_EQ(tagged.markers.icc_profile, profile);  // several APP2 segments, put together again

    // Without a JFIF segment there is no density to take.
    std::vector<uint8_t> bare = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16));
    // The encoder is expected to write its APP0 segment straight after the SOI marker; these
    // asserts guard the byte surgery below.
    ASSERT_EQ(bare[2], 0xFF);
    ASSERT_EQ(bare[3], 0xE0);
    // Erases the two marker bytes plus the big-endian segment length, which counts itself but not
    // the marker; a length of 16 removes 18 bytes starting at offset 2.
    bare.erase(bare.begin() + 2, bare.begin() + 2 + 2 + (bare[4] << 8 | bare[5]));
    const engine::DecodedPicture untagged = Decode(bare);
    ASSERT_TRUE(untagged.ok());
    EXPECT_FALSE(untagged.markers.has_density);
    EXPECT_TRUE(untagged.markers.icc_profile.empty());
}

TEST(Decoder, ProgressiveStreamDecodesLikeSequential) {
    const auto picture = testsupport::PhotoLike(50, 30);
    const engine::DecodedPicture sequential = Decode(testsupport::EncodeJpeg(picture, {.quality = 80}));
    const engine::DecodedPicture progressive = Decode(testsupport::EncodeJpeg(picture, {.quality = 80, .progressive = true}));
    ASSERT_TRUE(sequential.ok() && progressive.ok());
    // Exact equality: the decoder's result must not depend on whether the coefficients came in one
    // scan or several.
    EXPECT_EQ(Pixels(sequential), Pixels(progressive));
}

TEST(Decoder, AdobeCmykAndYcckGiveTheirRgbColours) {
    // Four quadrants of known colours.
    testsupport::Rgb picture{32, 32, {}};
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 150, 50}};
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // The quadrant index is row half * 2 + column half, so pixel x = 20, y = 5 lies in
            // quadrant 1, green.
            const uint8_t* c = colours[(y / 16) * 2 + x / 16];
            picture.pixels.insert(picture.pixels.end(), c, c + 3);
        }
    }
    for (auto color : {testsupport::JpegColor::AdobeCmyk, testsupport::JpegColor::AdobeYcck}) {
        const engine::DecodedPicture result = Decode(testsupport::EncodeJpeg(picture, {.quality = 100, .color = color}));
        ASSERT_TRUE(result.ok());
        for (int q = 0; q < 4; ++q) {
            // Takes the centre of each quadrant, 8 pixels from its edges and away from the blocks
            // where colours meet; quadrant 3 gives x = 24, y = 24.
            const size_t x = (q % 2) * 16 + 8, y = (q / 2) * 16 + 8;
            const uint8_t* pixel = result.samples.get() + (y * 32 + x) * 3;
            // A tolerance of 6 allows for the round trip through CMYK or YCCK and lossy coding.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], colours[q][c], 6) << "quadrant " << q << " channel " << c;
        }
    }
}

// A CMYK picture with its printing profile shows the colours that the profile gives its inks, not
// the plain guess (1 - ink), whichever way the inks are stored; the profile describes inks that
// the decoded picture no longer has, so it does not come with it.
TEST(Decoder, CmykWithItsProfileGivesTheProfilesColours) {
    // The profile gives full cyan, magenta, yellow and black these RGB colours, so the expected
    // values below come from this table rather than from 255 minus ink.
    const std::vector<uint8_t> profile = testsupport::CmykProfile(
        {.cyan = {0, 158, 224}, .magenta = {226, 0, 122}, .yellow = {255, 237, 0}, .black = {0, 0, 0}});
    // Patches of full inks, as the fixture stores them: each channel 0 where its ink is on.
    const struct {
        const char* inks;
        std::array<uint8_t, 3> stored;
        std::array<uint8_t, 3> expected;
    } patches[] = {
        {"none", {255, 255, 255}, {255, 255, 255}},
        {"cyan", {0, 255, 255}, {0, 158, 224}},
        {"magenta", {255, 0, 255}, {226, 0, 122}},
        {"yellow", {255, 255, 0}, {255, 237, 0}},
        {"cyan and yellow", {0, 255, 0}, {0, 147, 0}},
        {"magenta and yellow", {255, 0, 0}, {226, 0, 0}},
    };
    // Patches sit side by side, 16 pixels wide each, in one 16-row strip: 6 patches make a 96 by
    // 16 picture.
    testsupport::Rgb picture{16 * std::size(patches), 16, {}};
    for (uint32_t y = 0; y < 16; ++y) {
        for (const auto& patch : patches) {
            for (int x = 0; x < 16; ++x) picture.pixels.insert(picture.pixels.end(), patch.stored.begin(), patch.stored.end());
        }
    }
    for (auto color : {testsupport::JpegColor::AdobeCmyk, testsupport::JpegColor::AdobeYcck,
                       testsupport::JpegColor::PlainCmyk}) {
        const engine::DecodedPicture result =
            Decode(testsupport::EncodeJpeg(picture, {.quality = 100, .color = color, .icc_profile = profile}));
        ASSERT_TRUE(result.ok()) << result.codec_message;
        ASSERT_EQ(result.components, 3);
        // The profile describes inks the output no longer has, so it is dropped from the markers.
        EXPECT_TRUE(result.markers.icc_profile.empty());
        for (size_t p = 0; p < std::size(patches); ++p) {
            // Middle pixel of patch p at row 8, column p * 16 + 8; for p = 2 in a 96-wide picture
            // that is byte (8 * 96 + 40) * 3 = 2424.
            const uint8_t* pixel = result.samples.get() + (8 * picture.width + p * 16 + 8) * 3;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(pixel[c], patches[p].expected[c], 3)
                    << patches[p].inks << " channel " << c << " kind " << static_cast<int>(color);
            }
        }
    }
}

// A profile that no conversion can be made from (cut short) leaves the plain guess, and goes too.
TEST(Decoder, CmykWithAnUnusableProfileKeepsThePlainColours) {
    std::vector<uint8_t> profile = testsupport::CmykProfile(
        {.cyan = {0, 158, 224}, .magenta = {226, 0, 122}, .yellow = {255, 237, 0}, .black = {0, 0, 0}});
    // Halving the profile leaves one that no conversion can be made from.
    profile.resize(profile.size() / 2);
    const testsupport::Rgb cyan = testsupport::Solid(16, 16, 0, 255, 255);
    const engine::DecodedPicture result =
        Decode(testsupport::EncodeJpeg(cyan, {.quality = 100, .color = testsupport::JpegColor::AdobeCmyk, .icc_profile = profile}));
    ASSERT_TRUE(result.ok()) << result.codec_message;
    EXPECT_TRUE(result.markers.icc_profile.empty());
    // Pixel (8, 8) of the 16-wide picture should still be the plain cyan 0, 255, 255, within 3.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(result.samples[(8 * 16 + 8) * 3 + c], cyan.pixels[c], 3) << c;
}

// Pieces are put together by their sequence numbers, as long as they make a whole; otherwise the
// profile is left out and the decoding says so.
TEST(Decoder, AProfileInPiecesIsPutTogetherByItsSequenceNumbers) {
    const std::vector<uint8_t> profile =
        testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue, 600);
    const std::span<const uint8_t> whole(profile);
    // Parts 0 to 2 split the 600-byte profile at 240 and 480; part 3 is the whole profile, for the
    // one-piece case.
    const std::span<const uint8_t> parts[4] = {whole.first(240), whole.subspan(240, 240), whole.subspan(480), whole};
    struct Piece {
        // sequence and count are passed to IccProfileSegment as given; part picks a span from
        // parts.
        uint8_t sequence, count, part;
    };
    // Counts of zero and numbering from zero or one are accepted, as is a single piece whatever
    // its number; a missing, repeated or extra piece, or numbering from two, leaves the profile
    // out.
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        bool complete;
    } cases[] = {
        {"in order", {{1, 3, 0}, {2, 3, 1}, {3, 3, 2}}, true},
        {"out of order", {{3, 3, 2}, {1, 3, 0}, {2, 3, 1}}, true},
        {"counts of zero", {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}}, true},
        {"numbered from zero", {{0, 3, 0}, {1, 3, 1}, {2, 3, 2}}, true},
        {"one piece, numbered oddly", {{5, 1, 3}}, true},
        {"one piece of two", {{1, 2, 0}}, false},
        {"a piece missing", {{1, 3, 0}, {3, 3, 2}}, false},
        {"a piece twice", {{1, 3, 0}, {1, 3, 0}, {2, 3, 1}}, false},
        {"more pieces counted than there are", {{1, 4, 0}, {2, 4, 1}, {3, 4, 2}}, false},
        {"numbered from two", {{2, 3, 0}, {3, 3, 1}, {4, 3, 2}}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<uint8_t>> segments;
        for (const Piece& piece : c.pieces) segments.push_back(testsupport::IccProfileSegment(piece.sequence, piece.count, parts[piece.part]));
        const engine::DecodedPicture result =
            Decode(testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16), {.leading_segments = segments}));
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.codec_message;
        EXPECT_EQ(result.markers.icc_profile, c.complete ? profile : std::vector<uint8_t>{}) << c.name;
        // profile_incomplete reports that a profile was seen but left out, while the decoding
        // itself still succeeds.
        EXPECT_EQ(result.profile_incomplete, !c.complete) << c.name;
    }
}

// A stream cut short or with corrupt entropy data would decode to a picture whose lower part is
// grey; it is refused instead, with libjpeg's warning, at the first sign of the damage.
TEST(Decoder, DamagedStreamsAreRefused) {
    const std::vector<uint8_t> whole = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 64));
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    std::vector<uint8_t> corrupt = whole;
    // Forty 0xFF bytes from the middle onward put marker bytes where coded data should be.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i) corrupt[i] = 0xFF;  // markers in the data
    std::vector<uint8_t> progressive_cut = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 64), {.progressive = true});
    // A progressive stream cut at two thirds must be refused like the sequential ones.
    progressive_cut.resize(progressive_cut.size() * 2 / 3);
    const struct {
        const char* name;
        // A reference is enough because the three vectors outlive the loop.
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"cut at half", cut}, {"corrupt data", corrupt}, {"progressive cut", progressive_cut}};
    for (const auto& c : cases) {
        const engine::DecodedPicture result = Decode(c.bytes);
        EXPECT_EQ(result.failure, engine::DecodedPicture::Failure::Damaged) << c.name;
        // A refused stream hands back no samples at all, not a partly grey picture.
        EXPECT_FALSE(result.samples) << c.name;
        EXPECT_FALSE(result.codec_message.empty()) << c.name;
    }
}

TEST(Decoder, APictureOverThePixelLimitIsRefusedFromItsHeader) {
    const std::vector<uint8_t> stream = testsupport::EncodeJpeg(testsupport::PhotoLike(40, 30));
    // A limit of 1199, one under 40 * 30 = 1200, refuses the picture while still reporting the
    // width and height read from its header.
    const engine::DecodedPicture refused = engine::DecodeJpeg(stream.data(), stream.size(), {.max_pixels = 40 * 30 - 1});
    EXPECT_EQ(refused.failure, engine::DecodedPicture::Failure::TooLarge);
    EXPECT_EQ(refused.width, 40u);
    EXPECT_EQ(refused.height, 30u);
    // A limit equal to the pixel count passes, so only a count above the limit is refused.
    EXPECT_TRUE(engine::DecodeJpeg(stream.data(), stream.size(), {.max_pixels = 40 * 30}).ok());
}

TEST(Decoder, AStreamOfMoreScansThanTheLimitIsRefused) {
    const std::vector<uint8_t> stream = testsupport::ManyScansJpeg(testsupport::PhotoLike(16, 16));
    // With default limits this stream is refused, so the default max_scans is below its number of
    // scans.
    EXPECT_EQ(Decode(stream).failure, engine::DecodedPicture::Failure::TooManyScans);
    // The same stream decodes when the limit allows its scans: it is valid, only long.
    const engine::DecodedPicture allowed = engine::DecodeJpeg(stream.data(), stream.size(), {.max_scans = 100000});
    EXPECT_TRUE(allowed.ok()) << allowed.codec_message;
}

TEST(Decoder, AStopEndsTheDecoding) {
    std::stop_source stop;
    // The stop is requested before decoding starts, so Stopped is expected wherever the decoder
    // checks the token.
    stop.request_stop();
    const std::vector<uint8_t> stream = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 64));
    const engine::DecodedPicture result = engine::DecodeJpeg(stream.data(), stream.size(), {.stop = stop.get_token()});
    EXPECT_EQ(result.failure, engine::DecodedPicture::Failure::Stopped);
    EXPECT_FALSE(result.samples);
}

TEST(Decoder, StreamsThatAreNotJpegFailWithLibjpegsMessage) {
    // These bytes open a PNG, its signature and IHDR chunk header, which libjpeg refuses as not a
    // JPEG file.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::vector<uint8_t> garbage(3000);
    // The byte pattern i * 31 + 7, taken modulo 256, fills the body that follows a start-of-image
    // marker.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 31 + 7);
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message_part;
    } cases[] = {{"png", png, "Not a JPEG file"}, {"empty", {}, "Empty input"}, {"garbage", garbage, ""}};
    for (const auto& c : cases) {
        const engine::DecodedPicture result = Decode(c.bytes);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(result.samples) << c.name;
        // Garbage after a start-of-image marker is damaged data rather than no JPEG at all.
        EXPECT_TRUE(result.failure == engine::DecodedPicture::Failure::Codec ||
                    (result.failure == engine::DecodedPicture::Failure::Damaged && c.name == std::string("garbage")))
            << c.name;
        EXPECT_FALSE(result.codec_message.empty()) << c.name;
        EXPECT_NE(result.codec_message.find(c.message_part), std::string::npos) << result.codec_message;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in the child of the death test: with the address space held to 2 GiB, a 12 GiB pixel
// buffer really cannot be had.
bool HugeDecodeFailsForLackOfMemory(const std::vector<uint8_t>& bytes) {
    // Soft and hard limits are both 2 GiB, 2 << 30 bytes, so the child cannot raise its own limit
    // again.
    const rlimit limit{2ull << 30, 2ull << 30};
    setrlimit(RLIMIT_AS, &limit);
    // UINT64_MAX lifts the pixel limit, so only the allocation itself can fail.
    const engine::DecodedPicture result = engine::DecodeJpeg(bytes.data(), bytes.size(), {.max_pixels = UINT64_MAX});
    // 65500 * 65500 * 3 is about 12.9 billion bytes, far beyond the 2 GiB the child may have.
    return !result.samples && result.width == 65500 && result.height == 65500 &&
           result.failure == engine::DecodedPicture::Failure::OutOfMemory;
}

TEST(DecoderDeathTest, HugeDimensionsTakeTheOutOfMemoryPath) {
    // The threadsafe style re-runs the test binary for the child, so the rlimit change never
    // reaches the parent process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> bytes = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16));
    // Patch the frame header's height and width (SOF0: FF C0, length, precision, height, width).
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // Height and width start 5 and 7 bytes after the FF, past the two-byte length and the
            // precision byte; 0xFFDC is 65500 in each.
            bytes[i + 5] = 0xFF, bytes[i + 6] = 0xDC, bytes[i + 7] = 0xFF, bytes[i + 8] = 0xDC;
            break;
        }
    }
    // The child exits 0 only if the decoding failed for lack of memory with the header's size
    // still reported.
    EXPECT_EXIT(std::exit(HugeDecodeFailsForLackOfMemory(bytes) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
