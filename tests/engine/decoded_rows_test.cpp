// Decoding into a row receiver: the rows are those of the whole decoding, with the same markers,
// and a receiver may end the decoding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jpeg/decoder.h"
#include "tests/support/colour_profiles.h"
#include "tests/support/pictures.h"

namespace {

// Records everything the decoder hands a row receiver, so a test can compare it with a whole
// decoding; accept_begin and decline_after let a test make Begin or Rows refuse.
class Collect : public engine::DecodedRows {
public:
    // Keeps the size, sample count and markers the decoder announces; Rows relies on width and
    // components being set here to know how many bytes each call carries.
    bool Begin(uint32_t picture_width, uint32_t picture_height, int samples_per_pixel,
               const engine::PictureMarkers& source_markers) override {
        width = picture_width;
        height = picture_height;
        components = samples_per_pixel;
        markers = source_markers;
        return accept_begin;
    }
    bool Rows(const uint8_t* rows, uint32_t count) override {
        calls.push_back(count);
        // Each of the count rows holds width * components bytes, so 3 rows of a 45-wide,
        // three-sample picture append 3 * 45 * 3 = 405 bytes.
        samples.insert(samples.end(), rows, rows + static_cast<size_t>(count) * width * components);
        // Returning false asks the decoder to stop; with decline_after 2 the first call returns
        // true (1 < 2) and the second false (2 < 2 fails), so exactly two calls are recorded.
        return calls.size() < decline_after;
    }

    bool accept_begin = true;
    // SIZE_MAX keeps Rows accepting for any realistic number of calls.
    size_t decline_after = SIZE_MAX;
    uint32_t width = 0, height = 0;
    int components = 0;
    engine::PictureMarkers markers;
    std::vector<uint32_t> calls;
    std::vector<uint8_t> samples;
};

TEST(DecodedRows, AreTheRowsOfTheWholeDecoding) {
    const testsupport::Rgb picture = testsupport::PhotoLike(45, 37, 3);
    struct Case {
        std::string name;
        testsupport::JpegOptions options;
    } cases[] = {
        {"colour", {}},
        {"grey", {.color = testsupport::JpegColor::Grey}},
        {"progressive", {.progressive = true}},
        {"Adobe CMYK", {.color = testsupport::JpegColor::AdobeCmyk}},
        {"Adobe CMYK through its profile",
         {.color = testsupport::JpegColor::AdobeCmyk,
          .icc_profile = testsupport::CmykProfile(
              {.cyan = {0, 158, 224}, .magenta = {226, 0, 122}, .yellow = {255, 237, 0}, .black = {0, 0, 0}})}},
        {"density and profile",
         {.set_density = true, .density_unit = 1, .x_density = 300, .y_density = 150,
          .icc_profile = testsupport::IccProfile(testsupport::kAdobeRed, testsupport::kAdobeGreen, testsupport::kAdobeBlue)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case decodes the same file twice, whole and row by row, so any difference comes
        // from the row path alone.
        const std::vector<uint8_t> file = testsupport::EncodeJpeg(picture, c.options);
        const engine::DecodedPicture whole = engine::DecodeJpeg(file.data(), file.size());
        ASSERT_TRUE(whole.ok());
        Collect rows;
        const engine::DecodedPicture streamed = engine::DecodeJpegRows(file.data(), file.size(), rows);
        EXPECT_EQ(streamed.failure, engine::DecodedPicture::Failure::None);
        // Row decoding hands the samples to the receiver and keeps no pixel buffer in its result.
        EXPECT_EQ(streamed.samples, nullptr);
        EXPECT_EQ(rows.width, whole.width);
        EXPECT_EQ(rows.height, whole.height);
        EXPECT_EQ(rows.components, whole.components);
        EXPECT_EQ(rows.markers, whole.markers);
        EXPECT_EQ(streamed.markers, whole.markers);
        const size_t bytes = static_cast<size_t>(whole.width) * whole.height * whole.components;
        EXPECT_EQ(rows.samples, std::vector<uint8_t>(whole.samples.get(), whole.samples.get() + bytes));
        // More than one call shows the rows arrive in pieces rather than as one block.
        EXPECT_GT(rows.calls.size(), 1u);  // a few rows at a time
    }
}

TEST(DecodedRows, TheReceiverMayEndTheDecoding) {
    const std::vector<uint8_t> file = testsupport::EncodeJpeg(testsupport::PhotoLike(30, 90, 2));
    for (bool at_begin : {true, false}) {
        Collect rows;
        // When at_begin is true, Begin declines, so no Rows call happens; otherwise Begin accepts
        // and Rows declines on its second call.
        rows.accept_begin = !at_begin;
        rows.decline_after = 2;
        const engine::DecodedPicture result = engine::DecodeJpegRows(file.data(), file.size(), rows);
        EXPECT_EQ(result.failure, engine::DecodedPicture::Failure::Declined) << at_begin;
        EXPECT_EQ(rows.calls.size(), at_begin ? 0u : 2u);
    }
}

TEST(DecodedRows, DamageAndLimitsEndItAsTheyEndTheWholeDecoding) {
    std::vector<uint8_t> file = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 64, 2));
    engine::DecodeLimits limits;
    // One row short of 64 * 64, so the header alone exceeds the limit and the receiver never gets
    // rows.
    limits.max_pixels = 64 * 63;
    Collect too_large;
    EXPECT_EQ(engine::DecodeJpegRows(file.data(), file.size(), too_large, limits).failure,
              engine::DecodedPicture::Failure::TooLarge);
    EXPECT_EQ(too_large.calls.size(), 0u);
    // Halving the file must end the row decoding as Damaged, just as it ends DecodeJpeg.
    file.resize(file.size() / 2);
    Collect cut;
    EXPECT_EQ(engine::DecodeJpegRows(file.data(), file.size(), cut).failure, engine::DecodedPicture::Failure::Damaged);
}

}  // namespace
