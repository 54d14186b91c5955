#include "tests/support/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

#include "tests/support/temp_dir.h"

namespace testsupport {

Rgb PhotoLike(uint32_t width, uint32_t height, uint32_t seed) {
    Rgb picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / std::max(width, 1u);
            const double fy = static_cast<double>(y) / std::max(height, 1u);
            const double wave = std::sin(fx * 13.0 + seed) * std::cos(fy * 9.0) * 40.0;
            const int values[3] = {static_cast<int>(120 + 100 * fx + wave), static_cast<int>(90 + 120 * fy - wave),
                                   static_cast<int>(160 - 80 * fx * fy + wave / 2)};
            uint8_t* out = &picture.pixels[(static_cast<size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::clamp(values[c] + grain(random), 0, 255));
        }
    }
    return picture;
}

Rgb Noise(uint32_t width, uint32_t height, uint32_t seed) {
    Rgb picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    std::mt19937 random(seed);
    for (uint8_t& value : picture.pixels) value = static_cast<uint8_t>(random());
    return picture;
}

Rgb Solid(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    Rgb picture{width, height, {}};
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) picture.pixels.insert(picture.pixels.end(), {red, green, blue});
    return picture;
}

void WritePpm(const std::string& path, const Rgb& picture) {
    const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
    WriteFile(path, bytes);
}

std::vector<uint8_t> EncodeJpeg(const Rgb& picture, const JpegOptions& options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* stream = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &stream, &length);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    std::vector<uint8_t> rows;
    switch (options.color) {
        case JpegColor::Rgb:
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            rows = picture.pixels;
            break;
        case JpegColor::Grey:
            cinfo.input_components = 1;
            cinfo.in_color_space = JCS_GRAYSCALE;
            for (size_t i = 0; i < picture.pixels.size(); i += 3) rows.push_back(picture.pixels[i]);
            break;
        case JpegColor::AdobeCmyk:
        case JpegColor::AdobeYcck:
            // Inks from RGB with no black, stored inverted as Adobe applications store them.
            cinfo.input_components = 4;
            cinfo.in_color_space = JCS_CMYK;
            for (size_t i = 0; i < picture.pixels.size(); i += 3) {
                rows.insert(rows.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
            }
            break;
    }
    jpeg_set_defaults(&cinfo);
    if (options.color == JpegColor::AdobeYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(picture.width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rows[cinfo.next_scanline * row_bytes];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(stream, stream + length);
    jpeg_destroy_compress(&cinfo);
    std::free(stream);

    if (!options.leading_segments.empty()) {
        std::vector<uint8_t> spliced(bytes.begin(), bytes.begin() + 2);
        for (const auto& segment : options.leading_segments) spliced.insert(spliced.end(), segment.begin(), segment.end());
        spliced.insert(spliced.end(), bytes.begin() + 2, bytes.end());
        bytes.swap(spliced);
    }
    return bytes;
}

void WriteJpeg(const std::string& path, const Rgb& picture, const JpegOptions& options) {
    WriteFile(path, EncodeJpeg(picture, options));
}

DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& stream) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), stream.size());
    jpeg_read_header(&cinfo, TRUE);
    DecodedJpeg decoded;
    decoded.progressive = cinfo.progressive_mode;
    if (cinfo.quant_tbl_ptrs[0]) {
        for (int i = 0; i < DCTSIZE2; ++i) decoded.luma_table.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
    }
    jpeg_start_decompress(&cinfo);
    decoded.width = cinfo.output_width;
    decoded.height = cinfo.output_height;
    decoded.components = cinfo.output_components;
    const size_t row_bytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    decoded.samples.resize(row_bytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &decoded.samples[cinfo.output_scanline * row_bytes];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return decoded;
}

std::vector<uint8_t> EncodeBmp(const Rgb& picture) {
    const size_t row_bytes = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
    const size_t pixel_bytes = row_bytes * picture.height;
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(static_cast<uint32_t>(54 + pixel_bytes), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(picture.width, 4);
    put(picture.height, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<uint32_t>(pixel_bytes), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (uint32_t row = picture.height; row-- > 0;) {
        const uint8_t* pixel = &picture.pixels[static_cast<size_t>(row) * picture.width * 3];
        for (uint32_t x = 0; x < picture.width; ++x, pixel += 3) bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0]});
        bytes.insert(bytes.end(), row_bytes - picture.width * 3, 0);
    }
    return bytes;
}

std::vector<uint8_t> ExifSegment(size_t payload_bytes) {
    const size_t length = 2 + 6 + payload_bytes;  // length field + identifier + payload
    if (length > 0xFFFF) throw std::invalid_argument("segment too long");
    std::vector<uint8_t> segment = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF),
                                    'E', 'x', 'i', 'f', 0, 0};
    for (size_t i = 0; i < payload_bytes; ++i) segment.push_back(static_cast<uint8_t>(i * 7 + 3));
    return segment;
}

}  // namespace testsupport
