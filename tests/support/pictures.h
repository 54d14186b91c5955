#pragma once
// Synthetic pictures and JPEG files for the tests, written with libjpeg directly so that the
// system's own encoder is not its own witness.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// R, G, B bytes, rows top to bottom, no padding.
struct Rgb {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Smooth colour gradients with some texture: compresses like a photograph.
Rgb PhotoLike(uint32_t width, uint32_t height, uint32_t seed = 1);
// Independent random bytes: compresses badly.
Rgb Noise(uint32_t width, uint32_t height, uint32_t seed = 1);
Rgb Solid(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue);

void WritePpm(const std::string& path, const Rgb& picture);

enum class JpegColor { Rgb, Grey, AdobeCmyk, AdobeYcck };

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
    JpegColor color = JpegColor::Rgb;
    // Inserted right after the start-of-image marker, each a complete segment (marker included).
    std::vector<std::vector<uint8_t>> leading_segments;
};

std::vector<uint8_t> EncodeJpeg(const Rgb& picture, const JpegOptions& options = {});
void WriteJpeg(const std::string& path, const Rgb& picture, const JpegOptions& options = {});

// A stream decoded by libjpeg with its default parameters: samples of every component,
// rows top to bottom, and the facts the tests look at.
struct DecodedJpeg {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;
    bool progressive = false;
    std::vector<unsigned> luma_table;  // quantisation table 0, natural order
    std::vector<uint8_t> samples;
};
DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& stream);

// A 24-bit bottom-up BMP file of the picture, as the shipped BMP plug-in reads it.
std::vector<uint8_t> EncodeBmp(const Rgb& picture);

// An APP1 segment with the "Exif\0\0" identifier and `payload_bytes` of filler after it.
std::vector<uint8_t> ExifSegment(size_t payload_bytes);

}  // namespace testsupport
