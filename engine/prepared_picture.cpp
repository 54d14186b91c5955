/*
 * Turns decoded samples into the encoder's picture. A grey source, or a colour one kept in colour,
 * hands its buffer over unchanged. A colour one asked to be grey is converted pixel by pixel
 * through GreyValue into a newly allocated one-sample buffer, and its RGB buffer is freed on
 * return.
 */
#include "engine/prepared_picture.h"

#include <array>

namespace engine {
namespace {

// Entry v holds weight times v, so GreyValue only looks up products.
std::array<double, 256> MakeWeights(double weight) {
    std::array<double, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = weight * v;
    return table;
}

}  // namespace

uint8_t GreyValue(uint8_t red, uint8_t green, uint8_t blue) {
    // The products are exact table lookups of the same doubles, so the sum is evaluated exactly
    // as the formula reads.
    static const std::array<double, 256> kRed = MakeWeights(0.299);
    static const std::array<double, 256> kGreen = MakeWeights(0.587);
    static const std::array<double, 256> kBlue = MakeWeights(0.114);
    return static_cast<uint8_t>((kGreen[green] + kRed[red]) + kBlue[blue]);
}

Result<PreparedPicture> PreparePicture(platform::ByteBuffer samples, uint32_t width, uint32_t height, int components,
                                       bool grey, PictureMarkers markers) {
    PreparedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.markers = std::move(markers);
    if (components == 1 || !grey) {
        // Any component count other than 1 is recorded as 3.
        picture.components = components == 1 ? 1 : 3;
        picture.samples = std::move(samples);
        return picture;
    }
    const platform::ByteBuffer rgb = std::move(samples);
    // Widened before multiplying: 70000 x 70000 would overflow 32 bits.
    const uint64_t count = static_cast<uint64_t>(width) * height;
    picture.components = 1;
    picture.samples = platform::TryAllocate(count);
    if (!picture.samples) return ReportOf(Reason::no_picture_memory);
    const uint8_t* in = rgb.get();
    uint8_t* out = picture.samples.get();
    // Reads three bytes per pixel and writes one.
    for (uint64_t i = 0; i < count; ++i, in += 3) out[i] = GreyValue(in[0], in[1], in[2]);
    return picture;
}

}  // namespace engine
