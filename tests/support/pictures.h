#pragma once
// Synthetic pictures and JPEG files for the tests, written with libjpeg directly so that the
// system's own encoder is not its own witness.

#include <array>
#include <cstdint>
#include <span>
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

// The CMYK kinds take the picture's R, G, B as the inks' absence (255 - ink) and use no black:
// Adobe applications store those values as they are, with their marker; plain CMYK stores the
// inks themselves, without it.
enum class JpegColor { Rgb, Grey, AdobeCmyk, AdobeYcck, PlainCmyk };

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
    JpegColor color = JpegColor::Rgb;
    // Inserted right after the start-of-image marker, each a complete segment (marker included).
    std::vector<std::vector<uint8_t>> leading_segments;
    // The JFIF density (unit 0, 1 dots per inch, 2 per centimetre); libjpeg's 1:1 when not given.
    bool set_density = false;
    uint8_t density_unit = 0;
    uint16_t x_density = 1;
    uint16_t y_density = 1;
    // A colour profile, written after the JFIF segment; none when empty.
    std::vector<uint8_t> icc_profile;
};

std::vector<uint8_t> EncodeJpeg(const Rgb& picture, const JpegOptions& options = {});
// A valid progressive colour JPEG of more than 2000 scans: every coefficient of every component
// sent bit by bit in a scan of its own.
std::vector<uint8_t> ManyScansJpeg(const Rgb& picture);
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
    bool saw_jfif = false;
    uint8_t density_unit = 0;
    uint16_t x_density = 0;
    uint16_t y_density = 0;
    std::vector<uint8_t> icc_profile;  // empty when the stream has none
    // The markers before the first scan, in order (0xE0 for APP0, 0xE1 for APP1...).
    std::vector<uint8_t> markers;
};
DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& stream);

// A 24-bit bottom-up BMP file of the picture, as the shipped BMP plug-in reads it.
std::vector<uint8_t> EncodeBmp(const Rgb& picture);

// An APP1 segment with the "Exif\0\0" identifier and `payload_bytes` of filler after it.
std::vector<uint8_t> ExifSegment(size_t payload_bytes);
// An Exif APP1 segment whose first picture directory holds one orientation tag, in Intel or
// Motorola byte order.
std::vector<uint8_t> ExifOrientationSegment(uint16_t orientation, bool big_endian = false);

// A small colour profile with the three colorant tags (XYZ of red, green and blue) and
// `extra_bytes` of padding, enough for the judgement of what it describes; its header names
// `colour_space` (four characters) as the colour space of the pixels it describes.
using Xyz = std::array<double, 3>;
std::vector<uint8_t> IccProfile(const Xyz& red, const Xyz& green, const Xyz& blue, size_t extra_bytes = 0,
                                const char* colour_space = "RGB ");
// An APP2 segment with one piece of a colour profile: its sequence number, the count of pieces
// it says there are, and its bytes.
std::vector<uint8_t> IccProfileSegment(uint8_t sequence, uint8_t count, std::span<const uint8_t> bytes);
inline constexpr Xyz kSrgbRed = {0.4361, 0.2225, 0.0139};
inline constexpr Xyz kSrgbGreen = {0.3851, 0.7169, 0.0971};
inline constexpr Xyz kSrgbBlue = {0.1431, 0.0606, 0.7141};
// Adobe RGB (1998) adapted to D50.
inline constexpr Xyz kAdobeRed = {0.6097, 0.3111, 0.0195};
inline constexpr Xyz kAdobeGreen = {0.2053, 0.6257, 0.0609};
inline constexpr Xyz kAdobeBlue = {0.1492, 0.0632, 0.7446};

}  // namespace testsupport
