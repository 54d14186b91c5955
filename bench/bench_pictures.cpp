/*
 * Makes the test material shared by the benchmarks. PhotoLikePixels draws a deterministic RGB
 * picture from gradients, waves, tiled edges and pseudo-random grain. WritePpm stores it for
 * outside tools, and Prepared and DefaultOptions turn it into what the engine's encoder takes.
 */
#include "bench/bench_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

std::vector<uint8_t> PhotoLikePixels(uint32_t width, uint32_t height) {
    // Three bytes per pixel. The size is computed in size_t, so large pictures do not wrap 32-bit
    // arithmetic.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    // A fixed seed: every call with the same size yields the same pixels, so runs compare.
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        const double fy = static_cast<double>(y) / height;
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width;
            noise = noise * 1664525u + 1013904223u;
            // The top byte of the generator, taken modulo 41 and shifted down by 20, gives grain
            // from -20 to 20.
            const int grain = static_cast<int>((noise >> 24) % 41) - 20;
            const double wave = std::sin(fx * 40.0) * std::cos(fy * 25.0) * 35.0 +
                                std::sin(x * 0.9 + std::sin(y * 0.07) * 6.0) * 18.0;  // fine texture
            // The picture is tiled in 97 x 61 blocks. Where the sum of the tile column and row is
            // a multiple of 7, the pixel is brightened by 60.
            const bool edge = ((x / 97) + (y / 61)) % 7 == 0;  // blocks of hard edges
            uint8_t* out = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            const int base[3] = {static_cast<int>(110 + 110 * fx + wave), static_cast<int>(80 + 130 * fy - wave),
                                 static_cast<int>(170 - 90 * fx * fy + wave / 2)};
            // Clamped per channel. For example, a base of 250 with grain 20 on an edge tile gives
            // 330, which is stored as 255.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::clamp(base[c] + grain + (edge ? 60 : 0), 0, 255));
        }
    }
    return pixels;
}

void WritePpm(const std::string& path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Returns silently when the file cannot be opened; the writes are not checked.
    if (!file) return;
    std::fprintf(file, "P6\n%u %u\n255\n", width, height);
    std::fwrite(pixels.data(), 1, pixels.size(), file);
    std::fclose(file);
}

engine::PreparedPicture Prepared(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    // The pixels are copied into a fresh buffer because PreparePicture takes the buffer by move.
    platform::ByteBuffer rgb = platform::TryAllocate(pixels.size());
    std::copy(pixels.begin(), pixels.end(), rgb.get());
    return std::move(*engine::PreparePicture(std::move(rgb), width, height, 3, false));
}

engine::EncoderOptions DefaultOptions() {
    return engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
}

}  // namespace bench
