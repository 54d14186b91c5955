/*
 * Makes test pictures in memory and turns them into files and streams. It builds RGB pictures from
 * seeded formulas and JPEGs through libjpeg with a chosen colour space, density, profile and extra
 * segments. It can also make a JPEG with one scan per bit of each coefficient, decode a stream
 * into what it carries, and write BMPs and hand-built Exif and ICC bytes. An Rgb holds packed rows
 * of three bytes per pixel, top row first. The encoders read it row by row at next_scanline, and
 * the segment builders make bytes that EncodeJpeg can splice in after SOI. libjpeg keeps its
 * standard error handling here.
 */
#include "tests/support/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

#include "tests/support/temp_dir.h"

namespace testsupport {

// Smooth ramps across x and y, a sine-cosine wave and grain in -6..6, clamped to 0..255; the same
// seed always gives the same picture. Example: at (0,0) the wave is sin(seed)·40 and red is 120
// plus it plus grain.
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
    // Each byte is the low eight bits of one mt19937 draw.
    for (uint8_t& value : picture.pixels) value = static_cast<uint8_t>(random());
    return picture;
}

Rgb Solid(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    Rgb picture{width, height, {}};
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) picture.pixels.insert(picture.pixels.end(), {red, green, blue});
    return picture;
}

void WritePpm(const std::string& path, const Rgb& picture) {
    // Binary PPM with maxval 255; the pixels follow unchanged, since Rgb is already in RGB order.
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
    // rows gets the samples in the layout the chosen input_components needs.
    switch (options.color) {
        case JpegColor::Rgb:
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            rows = picture.pixels;
            break;
        case JpegColor::Grey:
            cinfo.input_components = 1;
            cinfo.in_color_space = JCS_GRAYSCALE;
            // Grey keeps the red channel only.
            for (size_t i = 0; i < picture.pixels.size(); i += 3) rows.push_back(picture.pixels[i]);
            break;
        case JpegColor::AdobeCmyk:
        case JpegColor::AdobeYcck:
            // Inks from RGB with no black, stored inverted as Adobe applications store them.
            cinfo.input_components = 4;
            cinfo.in_color_space = JCS_CMYK;
            for (size_t i = 0; i < picture.pixels.size(); i += 3) {
                // Adobe stores inks inverted, so the RGB value is already the inverted ink, and
                // 255 means no black. Example: red (255,0,0) goes in as 255,0,0,255.
                rows.insert(rows.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
            }
            break;
        case JpegColor::PlainCmyk:
            cinfo.input_components = 4;
            cinfo.in_color_space = JCS_CMYK;
            // Plain inks, not inverted: cyan is 255 minus red, and black is 0. The Adobe marker is
            // left out below, so readers do not take these as inverted.
            for (size_t i = 0; i < picture.pixels.size(); i += 3) {
                rows.insert(rows.end(), {static_cast<uint8_t>(255 - picture.pixels[i]),
                                         static_cast<uint8_t>(255 - picture.pixels[i + 1]),
                                         static_cast<uint8_t>(255 - picture.pixels[i + 2]), 0});
            }
            break;
    }
    // Must follow in_color_space, since the defaults are chosen from it. YCCK is then set over
    // them.
    jpeg_set_defaults(&cinfo);
    if (options.color == JpegColor::AdobeYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (options.color == JpegColor::PlainCmyk) cinfo.write_Adobe_marker = FALSE;
    // Baseline is forced, so no scaled table entry goes above 255.
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    // Density is set only when asked for; otherwise libjpeg's defaults stay.
    if (options.set_density) {
        cinfo.density_unit = options.density_unit;
        cinfo.X_density = options.x_density;
        cinfo.Y_density = options.y_density;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // The profile must be written after start_compress and before the first scanline, where
    // libjpeg accepts markers.
    if (!options.icc_profile.empty()) {
        jpeg_write_icc_profile(&cinfo, options.icc_profile.data(), static_cast<unsigned>(options.icc_profile.size()));
    }
    const size_t row_bytes = static_cast<size_t>(picture.width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rows[cinfo.next_scanline * row_bytes];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(stream, stream + length);
    jpeg_destroy_compress(&cinfo);
    std::free(stream);

    // The segments are spliced right after SOI, in the given order, ahead of every segment libjpeg
    // wrote.
    if (!options.leading_segments.empty()) {
        std::vector<uint8_t> spliced(bytes.begin(), bytes.begin() + 2);
        for (const auto& segment : options.leading_segments) spliced.insert(spliced.end(), segment.begin(), segment.end());
        spliced.insert(spliced.end(), bytes.begin() + 2, bytes.end());
        bytes.swap(spliced);
    }
    return bytes;
}

// Writes a progressive stream of single-coefficient scans. Each of the 3 components and 64
// coefficients gets 11 scans, from bit 10 down to bit 0: 2112 scans in all.
std::vector<uint8_t> ManyScansJpeg(const Rgb& picture) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* stream = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &stream, &length);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // libjpeg allows successive approximation down from bit 10.
    constexpr int kTopBit = 10;
    std::vector<jpeg_scan_info> scans;
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            for (int bit = kTopBit; bit >= 0; --bit) {
                jpeg_scan_info scan{};
                scan.comps_in_scan = 1;
                scan.component_index[0] = c;
                scan.Ss = k;
                scan.Se = k;
                // The first scan of a coefficient sends bits from 10 up (Ah 0, Al 10); each later
                // scan refines one bit. Example: bit 9 gives Ah 10, Al 9.
                scan.Ah = bit == kTopBit ? 0 : bit + 1;
                scan.Al = bit;
                scans.push_back(scan);
            }
        }
    }
    // libjpeg reads scan_info during compression, so scans must live until jpeg_finish_compress;
    // it does, as a local.
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&picture.pixels[cinfo.next_scanline * row_bytes]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(stream, stream + length);
    jpeg_destroy_compress(&cinfo);
    std::free(stream);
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
    // Keeps APP2 segments whole (up to 0xFFFF bytes), so jpeg_read_icc_profile can join the
    // profile's pieces.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    DecodedJpeg decoded;
    decoded.saw_jfif = cinfo.saw_JFIF_marker;
    decoded.density_unit = cinfo.density_unit;
    decoded.x_density = cinfo.X_density;
    decoded.y_density = cinfo.Y_density;
    JOCTET* profile = nullptr;
    unsigned int profile_bytes = 0;
    // The joined profile is malloc'd by libjpeg and freed once copied.
    if (jpeg_read_icc_profile(&cinfo, &profile, &profile_bytes)) {
        decoded.icc_profile.assign(profile, profile + profile_bytes);
        std::free(profile);
    }
    // The segments before the first scan, walked by their lengths.
    for (size_t at = 2; at + 4 <= stream.size() && stream[at] == 0xFF;) {
        const uint8_t marker = stream[at + 1];
        decoded.markers.push_back(marker);
        if (marker == 0xDA) break;
        at += 2 + (static_cast<size_t>(stream[at + 2]) << 8 | stream[at + 3]);
    }
    decoded.progressive = cinfo.progressive_mode;
    // The first quantization table as read from the header, before decompression starts.
    if (cinfo.quant_tbl_ptrs[0]) {
        for (int i = 0; i < DCTSIZE2; ++i) decoded.luma_table.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
    }
    jpeg_start_decompress(&cinfo);
    decoded.width = cinfo.output_width;
    decoded.height = cinfo.output_height;
    decoded.components = cinfo.output_components;
    // Output components can differ from the stream's, for example a grey JPEG gives 1 and a YCbCr
    // one 3 RGB samples.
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
    // 24-bit rows padded to a multiple of four bytes. Example: width 5 gives 15 bytes padded to
    // 16.
    const size_t row_bytes = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
    const size_t pixel_bytes = row_bytes * picture.height;
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    // The file size: 54 bytes of headers (14 for the file header and 40 for the info header) plus
    // the pixel bytes.
    put(static_cast<uint32_t>(54 + pixel_bytes), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(picture.width, 4);
    put(picture.height, 4);
    put(1, 2);
    put(24, 2);
    // Compression 0: plain uncompressed pixels.
    put(0, 4);
    put(static_cast<uint32_t>(pixel_bytes), 4);
    put(0, 4);  // no density: its JPEG is the one that its pixels alone make
    put(0, 4);
    put(0, 4);
    put(0, 4);
    // The loop runs from height-1 down to 0 without unsigned wrap, because BMP stores its bottom
    // row first.
    for (uint32_t row = picture.height; row-- > 0;) {
        const uint8_t* pixel = &picture.pixels[static_cast<size_t>(row) * picture.width * 3];
        // BMP stores each pixel as blue, green, red.
        for (uint32_t x = 0; x < picture.width; ++x, pixel += 3) bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0]});
        // Zeros pad each row to row_bytes.
        bytes.insert(bytes.end(), row_bytes - picture.width * 3, 0);
    }
    return bytes;
}

std::vector<uint8_t> ExifSegment(size_t payload_bytes) {
    // Lengths above 0xFFFF cannot be stored in the field, so the payload can be at most 65527
    // bytes.
    const size_t length = 2 + 6 + payload_bytes;  // length field + identifier + payload
    if (length > 0xFFFF) throw std::invalid_argument("segment too long");
    std::vector<uint8_t> segment = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF),
                                    'E', 'x', 'i', 'f', 0, 0};
    // Filler bytes i·7+3, truncated to eight bits.
    for (size_t i = 0; i < payload_bytes; ++i) segment.push_back(static_cast<uint8_t>(i * 7 + 3));
    return segment;
}

std::vector<uint8_t> ExifOrientationSegment(uint16_t orientation, bool big_endian) {
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    // Bytes are pushed one by one: inserting one small vector into another makes GCC 12 at -O3
    // warn about bounds it cannot see.
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = big_endian ? 8 * (bytes - 1 - i) : 8 * i;
            segment.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    segment.push_back(big_endian ? 'M' : 'I');
    segment.push_back(big_endian ? 'M' : 'I');
    put(42, 2);
    // Offsets count from the byte-order mark, so the directory starts right after the 8-byte
    // header.
    put(8, 4);       // the first directory right after the header
    put(1, 2);       // one entry
    put(0x0112, 2);  // Orientation
    put(3, 2);       // SHORT
    put(1, 4);
    // A SHORT value sits in the first two bytes of the four-byte value field; the two zeros after
    // it fill the field.
    put(orientation, 2);
    put(0, 2);
    put(0, 4);       // no next directory
    // The length counts everything but the two marker bytes. Here that is 2+6+8+2+12+4 = 34.
    const size_t length = segment.size() - 2;
    segment[2] = static_cast<uint8_t>(length >> 8);
    segment[3] = static_cast<uint8_t>(length);
    return segment;
}

std::vector<uint8_t> IccProfileSegment(uint8_t sequence, uint8_t count, std::span<const uint8_t> bytes) {
    const char identifier[] = "ICC_PROFILE";
    // The identifier is counted with its terminating zero (12 bytes), followed by the sequence
    // number and count. Example: 100 profile bytes give length 116 and a segment of 118. No check
    // against 0xFFFF is made.
    const size_t length = 2 + sizeof identifier + 2 + bytes.size();
    std::vector<uint8_t> segment(2 + length);
    segment[0] = 0xFF;
    segment[1] = 0xE2;
    segment[2] = static_cast<uint8_t>(length >> 8);
    segment[3] = static_cast<uint8_t>(length);
    std::memcpy(&segment[4], identifier, sizeof identifier);
    segment[4 + sizeof identifier] = sequence;
    segment[5 + sizeof identifier] = count;
    std::copy(bytes.begin(), bytes.end(), segment.begin() + 6 + sizeof identifier);
    return segment;
}

std::vector<uint8_t> IccProfile(const Xyz& red, const Xyz& green, const Xyz& blue, size_t extra_bytes,
                                const char* colour_space) {
    // Writes big-endian 32-bit values, as ICC profiles store them.
    const auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    const Xyz* colorants[3] = {&red, &green, &blue};
    const char* signatures[3] = {"rXYZ", "gXYZ", "bXYZ"};
    // The tag table follows the 128-byte header: a count and three 12-byte entries, so the data
    // starts at 168. Each XYZ tag takes 20 bytes: the type, 4 reserved bytes and three fixed-point
    // numbers.
    const size_t tags_at = 128, data_at = tags_at + 4 + 3 * 12;
    std::vector<uint8_t> profile(data_at + 3 * 20 + extra_bytes, 0);
    // The size field includes the extra bytes.
    put32(profile, 0, static_cast<uint32_t>(profile.size()));
    std::memcpy(&profile[12], "mntr", 4);
    std::memcpy(&profile[16], colour_space, 4);
    std::memcpy(&profile[20], "XYZ ", 4);
    std::memcpy(&profile[36], "acsp", 4);
    put32(profile, tags_at, 3);
    for (size_t t = 0; t < 3; ++t) {
        const size_t entry = tags_at + 4 + t * 12, data = data_at + t * 20;
        std::memcpy(&profile[entry], signatures[t], 4);
        put32(profile, entry + 4, static_cast<uint32_t>(data));
        put32(profile, entry + 8, 20);
        std::memcpy(&profile[data], "XYZ ", 4);
        for (size_t c = 0; c < 3; ++c) {
            // s15Fixed16: the value times 65536, rounded, with negatives kept through the int32
            // cast. Example: 0.5 is stored as 32768.
            put32(profile, data + 8 + c * 4, static_cast<uint32_t>(static_cast<int32_t>(std::lround((*colorants[t])[c] * 65536))));
        }
    }
    // Extra bytes i·7, truncated, fill the space after the three tags, from offset 228.
    for (size_t i = 0; i < extra_bytes; ++i) profile[data_at + 60 + i] = static_cast<uint8_t>(i * 7);
    return profile;
}

}  // namespace testsupport
