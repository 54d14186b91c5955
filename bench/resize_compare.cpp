// The shrink's resampler beside stb_image_resize's (Mitchell, linear light, edges clamped), the
// one it replaced: for each photograph and longer side given, the time of each, how many samples
// differ and by how much, the stream sizes at quality 75, and both pictures side by side in one
// PPM file (stb's on the left) for looking at.
//
//   resize_compare OUT_FOLDER LONG_SIDE IMAGE.jpg...

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_pictures.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/encoder.h"
#include "engine/picture_resize.h"
#include "platform/file_stream.h"

namespace {

// Returns the milliseconds since `from` as a fraction, so a resize that takes well under a
// millisecond still shows a nonzero time.
double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Resizes into a newly allocated picture of the given sides with the same component count, and
// returns nothing when the allocation fails or stbir_resize reports failure by returning 0.
// Mitchell is used in both directions with edges clamped, no alpha channel, and the sRGB colour
// space, so filtering happens in linear light.
std::optional<engine::PreparedPicture> WithStb(const engine::PreparedPicture& picture, uint32_t width, uint32_t height) {
    engine::PreparedPicture smaller;
    smaller.width = width;
    smaller.height = height;
    smaller.components = picture.components;
    smaller.samples = platform::TryAllocate(smaller.RowBytes() * height);
    if (!smaller.samples) return std::nullopt;
    // Both strides are passed explicitly as RowBytes, so stb writes rows exactly where Row(y)
    // later reads them.
    if (!stbir_resize(picture.samples.get(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                      static_cast<int>(picture.RowBytes()), smaller.samples.get(), static_cast<int>(width),
                      static_cast<int>(height), static_cast<int>(smaller.RowBytes()), STBIR_TYPE_UINT8,
                      picture.components, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                      STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_SRGB, nullptr)) {
        return std::nullopt;
    }
    return smaller;
}

}  // namespace

int main(int argc, char** argv) {
    // The tool needs a folder, a side and at least one image; otherwise it exits with status 2.
    if (argc < 4) {
        std::fprintf(stderr, "usage: resize_compare OUT_FOLDER LONG_SIDE IMAGE.jpg...\n");
        return 2;
    }
    const std::string out_folder = argv[1];
    const uint32_t long_side = static_cast<uint32_t>(std::atoi(argv[2]));
    const engine::EncoderOptions options = bench::DefaultOptions();
    std::printf("%-28s %11s %9s %9s %14s %8s %8s\n", "image", "size", "stb ms", "ours ms", "samples differ", "stb q75",
                "ours q75");
    // A file that cannot be read or decoded is skipped silently, so the table can have fewer rows
    // than there are arguments.
    for (int i = 3; i < argc; ++i) {
        const std::optional<std::vector<uint8_t>> file = platform::ReadWholeFile(argv[i]);
        if (!file) continue;
        engine::DecodedPicture decoded = engine::DecodeJpeg(file->data(), file->size());
        if (!decoded.ok()) continue;
        engine::PreparedPicture whole = std::move(
            *engine::PreparePicture(std::move(decoded.samples), decoded.width, decoded.height, decoded.components, false)
                 .picture);
        // The sides are computed once and both resamplers get them, so the sample-by-sample
        // comparison below lines up.
        const engine::PictureSides sides = engine::SidesForLongSide(whole.width, whole.height, long_side);
        auto start = std::chrono::steady_clock::now();
        const std::optional<engine::PreparedPicture> stb = WithStb(whole, sides.width, sides.height);
        const double stb_ms = Ms(start);
        start = std::chrono::steady_clock::now();
        const std::optional<engine::PreparedPicture> ours = engine::ResizePicture(whole, sides.width, sides.height);
        const double ours_ms = Ms(start);
        // Both times are taken before this check, but an image where either resize failed prints
        // nothing.
        if (!stb || !ours) continue;
        // The count comes from our picture's buffer, which matches stb's in width, height and
        // components.
        const size_t samples = ours->RowBytes() * ours->height;
        size_t differ = 0;
        int most = 0;
        // Counts every sample that differs at all and keeps the largest absolute difference. For
        // example, stb 120 against ours 117 adds one to `differ` and raises `most` to at least 3.
        for (size_t s = 0; s < samples; ++s) {
            const int d = std::abs(int{stb->samples[s]} - int{ours->samples[s]});
            differ += d != 0;
            most = std::max(most, d);
        }
        std::string name = argv[i];
        // Keeps what follows the last slash. With no slash, npos + 1 wraps to 0 and the whole
        // argument is kept.
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("%-28s %5ux%-5u %9.1f %9.1f %7zu (±%d) %8llu %8llu\n", name.c_str(), sides.width, sides.height, stb_ms,
                    ours_ms, differ, most, static_cast<unsigned long long>(engine::MeasureJpeg(*stb, options, 75).size),
                    static_cast<unsigned long long>(engine::MeasureJpeg(*ours, options, 75).size));
        // Only three-component pictures go into the PPM; grey ones are reported but not written.
        if (ours->components != 3) continue;
        // Each output row holds two picture rows: stb's at y × 2 × RowBytes, then ours directly
        // after it.
        std::vector<uint8_t> both(static_cast<size_t>(ours->width) * 2 * ours->height * 3);
        for (uint32_t y = 0; y < ours->height; ++y) {
            std::copy_n(stb->Row(y), stb->RowBytes(), both.data() + static_cast<size_t>(y) * ours->RowBytes() * 2);
            std::copy_n(ours->Row(y), ours->RowBytes(), both.data() + static_cast<size_t>(y) * ours->RowBytes() * 2 + ours->RowBytes());
        }
        // The file is named after the source image and placed in the given folder, with the width
        // doubled for the two halves.
        bench::WritePpm(out_folder + "/" + name + ".stb-left-ours-right.ppm", both, ours->width * 2, ours->height);
    }
    return 0;
}
