// Writes the benchmarks' photo-like picture as a JPEG file, so that tools outside the process
// (tessavo-cli, ImageMagick, jpegoptim) work on exactly the pixels the engine benchmarks use.
//   write_photo OUT.jpg [WIDTH HEIGHT [QUALITY]]     (defaults: 4000 3000 92)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_pictures.h"
#include "engine/jpeg/encoder.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: write_photo OUT.jpg [WIDTH HEIGHT [QUALITY]]\n");
        return 2;
    }
    const uint32_t width = argc >= 4 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 4000;
    const uint32_t height = argc >= 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 3000;
    const int quality = argc == 5 ? std::atoi(argv[4]) : 92;
    const engine::PreparedPicture picture = bench::Prepared(bench::PhotoLikePixels(width, height), width, height);
    const engine::EncodedStream stream = engine::EncodeJpeg(picture, bench::DefaultOptions(), quality);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!stream.ok || !file) return 1;
    const bool written = std::fwrite(stream.bytes.data(), 1, stream.bytes.size(), file) == stream.bytes.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
