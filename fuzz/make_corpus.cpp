// Writes the seed corpus of every harness: small but well-formed inputs of each kind the parsers
// take, so that the fuzzers start from every structure instead of finding it byte by byte.
//   tessavo_fuzz_corpus OUTPUT_FOLDER   (one subfolder per harness, named like the harness)

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// After the C headers: jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "engine/profile.h"
#include "engine/settings.h"
#include "engine/settings_file.h"
#include "inputs/susie/helper_protocol.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set once by main from its single argument before any seed is written; every Write, and the
// scratch settings file in TextSeeds, resolves under it.
fs::path g_root;

// Each harness gets a subfolder of that name, created on first use; an existing seed of the same
// name is truncated and rewritten, not appended to.
void Write(const std::string& harness, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_root / harness;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state is checked only after the write, which catches both a file that could not
    // be opened and a write that failed; either ends the whole run with status 1, so a run that
    // returns 0 wrote every seed.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
        std::exit(1);
    }
}

// The text's bytes as they are, with no terminating NUL, so a string that holds NUL bytes (as the
// argument seeds do) keeps them all.
void WriteText(const std::string& harness, const std::string& name, const std::string& text) {
    Write(harness, name, Bytes(text.begin(), text.end()));
}

// Low byte first, keeping only the low 16 bits of `value`: 1500 (0x05DC) becomes DC 05, the bytes
// ApiSeeds writes by hand.
void PutLe16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
// Two 16-bit halves, low half first, so 300 becomes 2C 01 00 00.
void PutLe32(Bytes& out, uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}
// High byte first, the order of the JPEG segment lengths and of the colour profile's fields.
void PutBe16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
void PutBe32(Bytes& out, uint32_t value) {
    PutBe16(out, value >> 16);
    PutBe16(out, value & 0xFFFF);
}
// Appends the characters without a terminating NUL, so a four-letter signature such as "acsp"
// takes exactly four bytes.
void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// A smooth picture with some detail, `components` samples a pixel.
Bytes Picture(uint32_t width, uint32_t height, int components) {
    // Samples are interleaved pixel by pixel and rows follow each other with no padding; callers
    // that want raw row bytes pass components 1 and a width equal to the bytes of a row.
    Bytes pixels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                // Each sample mixes position and channel: at x 1, y 0, channel 1 it is 7 + 0 + 60
                // + (1 ^ 0) = 68; larger sums wrap into a byte through the mask.
                pixels.push_back(static_cast<uint8_t>((x * 7 + y * 3 + static_cast<uint32_t>(c) * 60 + (x ^ y)) & 0xFF));
            }
        }
    }
    return pixels;
}

// ---- colour profiles -------------------------------------------------------------------------

int32_t Fixed(double value) { return static_cast<int32_t>(std::lround(value * 65536.0)); }

// A profile of a header, a tag table and the three colorant tags, as IsSrgbProfile reads them.
Bytes IccProfile(const double (&colorants)[3][3]) {
    // The three signatures are paired by index with the rows of `colorants`, the first row going
    // to the first tag.
    const char* const tags[] = {"rXYZ", "gXYZ", "bXYZ"};
    // The tag table starts right after the 128-byte header: a 4-byte count and three 12-byte
    // entries, so it ends at 168.
    const uint32_t table_end = 128 + 4 + 3 * 12;
    // Each colorant tag takes 20 bytes (type, 4 reserved bytes, three 16.16 numbers), so the
    // profile is 168 + 60 = 228 bytes, the size written into its first field.
    const uint32_t total = table_end + 3 * 20;
    Bytes profile;
    PutBe32(profile, total);
    // Fields are laid at fixed offsets: the resize calls pad with zeros so that the signature
    // lands at byte 36 and the tag count at byte 128.
    Append(profile, "none");
    PutBe32(profile, 0x02100000);
    Append(profile, "mntrRGB XYZ ");
    profile.resize(36, 0);
    Append(profile, "acsp");
    profile.resize(128, 0);
    PutBe32(profile, 3);
    for (uint32_t i = 0; i < 3; ++i) {
        Append(profile, tags[i]);
        // The entries point to consecutive 20-byte blocks after the table, at 168, 188 and 208.
        PutBe32(profile, table_end + i * 20);
        PutBe32(profile, 20);
    }
    for (const auto& xyz : colorants) {
        Append(profile, "XYZ ");
        PutBe32(profile, 0);
        // Each value becomes a signed 16.16 number through Fixed: 0.4361 * 65536 = 28580.25 rounds
        // to 28580, and a negative value would keep its two's-complement bits through the cast.
        for (double v : xyz) PutBe32(profile, static_cast<uint32_t>(Fixed(v)));
    }
    return profile;
}

// One row per colorant, in the order of the tags IccProfile writes; the two sets differ so that
// the two profiles can be told apart.
constexpr double kSrgb[3][3] = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
constexpr double kWide[3][3] = {{0.6097, 0.3111, 0.0195}, {0.2053, 0.6257, 0.0609}, {0.1492, 0.0632, 0.7446}};

// ---- Exif ------------------------------------------------------------------------------------

// "Exif\0\0" and a TIFF structure whose first directory holds an orientation and one more tag.
Bytes ExifPayload(bool big_endian, uint16_t orientation) {
    // The TIFF part is built on its own so that its offsets count from its own first byte, not
    // from the "Exif" prefix added afterwards.
    Bytes tiff;
    // Every field after the two-letter mark goes through these, so all numbers follow the byte
    // order the mark announces.
    auto u16 = [&](uint32_t v) { big_endian ? PutBe16(tiff, v) : PutLe16(tiff, v); };
    auto u32 = [&](uint32_t v) { big_endian ? PutBe32(tiff, v) : PutLe32(tiff, v); };
    Append(tiff, big_endian ? "MM" : "II");
    u16(42);
    // The first directory starts at offset 8, right after this 8-byte header.
    u32(8);
    // Two entries of 12 bytes each: tag, type, count, then the value or an offset to it.
    u16(2);
    u16(0x010F);  // Make, ASCII, 4 bytes in the entry
    u16(2);
    // Four ASCII bytes fit the entry's 4-byte value field, so "Cam" and its NUL are stored inline
    // and no offset is needed.
    u32(4);
    Append(tiff, "Cam");
    tiff.push_back(0);
    u16(0x0112);
    u16(3);
    u32(1);
    // A single 16-bit value fills the first half of the 4-byte field; the u16(0) after it fills
    // the second half.
    u16(orientation);
    u16(0);
    // A next-directory offset of 0 ends the chain after one directory, giving 8 + 2 + 24 + 4 = 38
    // bytes of TIFF and 44 of payload.
    u32(0);
    Bytes payload;
    Append(payload, "Exif");
    payload.push_back(0);
    payload.push_back(0);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegOptions {
    uint32_t width = 16;
    uint32_t height = 16;
    // `in` is the layout of the pixels handed to the encoder and `stored` the colour space written
    // into the stream; the seeds pair grey with grey and CMYK with CMYK or YCCK.
    J_COLOR_SPACE in = JCS_RGB;
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool progressive = false;
    bool arithmetic = false;
    unsigned restart_rows = 0;
    // Applied only to pictures of three or more components; a grey stream keeps the library's
    // default sampling.
    int h0 = 2, v0 = 2;  // the first component's sampling
    bool jfif = true;
    Bytes exif;
    Bytes icc;
    int quality = 75;
    // A progressive grey stream of this many scans (64 or 65), one coefficient a scan: 0 for none.
    int scans = 0;
};

// The DC scan (split into a first and a refining scan for 65), then one scan for each of the 63
// AC coefficients: a grey stream of `count` scans.
std::vector<jpeg_scan_info> OneCoefficientScans(int count) {
    // Any `count` up to 64 gives 64 scans and any larger count gives 65; no other number comes
    // out.
    std::vector<jpeg_scan_info> scans;
    const auto scan = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info info{};
        info.comps_in_scan = 1;
        info.component_index[0] = 0;
        info.Ss = ss;
        info.Se = se;
        info.Ah = ah;
        info.Al = al;
        scans.push_back(info);
    };
    if (count > 64) {
        // Successive approximation splits the DC pass in two, a first pass with Al 1 and a
        // refinement with Ah 1 and Al 0, which is how the 65th scan comes about.
        scan(0, 0, 0, 1);
        scan(0, 0, 1, 0);
    } else {
        scan(0, 0, 0, 0);
    }
    // Spectral selection of one coefficient each, Ss equal to Se, from 1 to 63.
    for (int k = 1; k < 64; ++k) scan(k, k, 0, 0);
    return scans;
}

Bytes EncodeJpeg(const JpegOptions& o) {
    // Any input space other than grey or CMYK is taken as three samples a pixel.
    const int components = o.in == JCS_GRAYSCALE ? 1 : o.in == JCS_CMYK ? 4 : 3;
    const Bytes pixels = Picture(o.width, o.height, components);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates and grows the buffer itself and sets `size` as compression finishes;
    // the bytes are copied out and the buffer released with free at the end.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = o.width;
    cinfo.image_height = o.height;
    cinfo.input_components = components;
    cinfo.in_color_space = o.in;
    // jpeg_set_defaults reads in_color_space, so that must be set first; jpeg_set_colorspace then
    // replaces the stored space the defaults chose, and the quality and sampling set after it stay
    // as set.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, o.stored);
    // TRUE limits every quantisation value to 1..255, as a baseline stream needs.
    jpeg_set_quality(&cinfo, o.quality, TRUE);
    if (components >= 3) {
        cinfo.comp_info[0].h_samp_factor = o.h0;
        cinfo.comp_info[0].v_samp_factor = o.v0;
    }
    // The density below goes out only inside a JFIF marker; with jfif off the stream carries none,
    // the case the density harness's no-JFIF seed reaches.
    cinfo.write_JFIF_header = o.jfif ? TRUE : FALSE;
    // Unit 1 is dots per inch, so a JFIF stream states 300 by 300 dpi.
    cinfo.density_unit = 1;
    cinfo.X_density = 300;
    cinfo.Y_density = 300;
    cinfo.arith_code = o.arithmetic ? TRUE : FALSE;
    // Counted in MCU rows; 0 writes no restart markers.
    cinfo.restart_in_rows = static_cast<int>(o.restart_rows);
    if (o.progressive) jpeg_simple_progression(&cinfo);
    // The vector lives to the end of the function because cinfo.scan_info only points into it and
    // the library reads the script during compression.
    const std::vector<jpeg_scan_info> script = o.scans > 0 ? OneCoefficientScans(o.scans) : std::vector<jpeg_scan_info>{};
    if (!script.empty()) {
        // A script replaces any progression set just above; no seed asks for both.
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    // Markers have to be written after jpeg_start_compress and before the first scanline, which is
    // why the Exif and profile segments come here.
    jpeg_start_compress(&cinfo, TRUE);
    // APP0 + 1 is APP1, the segment Exif travels in; one segment holds at most 65533 payload
    // bytes, and the camera-sized seed stays within that.
    if (!o.exif.empty()) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, o.exif.data(), static_cast<unsigned>(o.exif.size()));
    // jpeg_write_icc_profile splits the profile over APP2 segments, each with its own small
    // header, so a profile need not fit one segment.
    if (!o.icc.empty()) jpeg_write_icc_profile(&cinfo, o.icc.data(), static_cast<unsigned>(o.icc.size()));
    // Rows are packed with no padding, matching what Picture returns.
    const size_t row_bytes = size_t{o.width} * static_cast<size_t>(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // One row at a time, located by next_scanline; the cast only meets the library's non-const
        // row type.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * row_bytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied into a vector before free, so the caller owns ordinary memory.
    Bytes stream(buffer, buffer + size);
    std::free(buffer);
    return stream;
}

void JpegSeeds() {
    const std::string h = "jpeg_decoder";
    Write(h, "baseline-420", EncodeJpeg({}));
    Write(h, "baseline-444-odd", EncodeJpeg({.width = 17, .height = 9, .h0 = 1, .v0 = 1}));
    // A restart interval of one MCU row; with 2x1 sampling an MCU row is 8 pixel rows, so 24 rows
    // make three intervals.
    Write(h, "baseline-422-restarts", EncodeJpeg({.width = 40, .height = 24, .restart_rows = 1, .h0 = 2, .v0 = 1}));
    Write(h, "progressive", EncodeJpeg({.width = 24, .height = 20, .progressive = true}));
    Write(h, "arithmetic", EncodeJpeg({.arithmetic = true}));
    Write(h, "arithmetic-progressive", EncodeJpeg({.width = 9, .height = 31, .progressive = true, .arithmetic = true}));
    Write(h, "grey", EncodeJpeg({.width = 13, .height = 7, .in = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE}));
    Write(h, "grey-progressive",
          EncodeJpeg({.in = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE, .progressive = true}));
    Write(h, "rgb-stored", EncodeJpeg({.stored = JCS_RGB, .h0 = 1, .v0 = 1, .jfif = false}));
    Write(h, "cmyk", EncodeJpeg({.in = JCS_CMYK, .stored = JCS_CMYK, .h0 = 1, .v0 = 1, .jfif = false}));
    Write(h, "ycck", EncodeJpeg({.in = JCS_CMYK, .stored = JCS_YCCK, .jfif = false}));
    Write(h, "icc-srgb", EncodeJpeg({.icc = IccProfile(kSrgb)}));
    Write(h, "icc-wide-exif", EncodeJpeg({.exif = ExifPayload(false, 6), .icc = IccProfile(kWide)}));
    // The harness allows 64 scans: a stream of as many decodes, one of a scan more is refused.
    for (const int scans : {64, 65}) {
        Write(h, "scans-" + std::to_string(scans),
              EncodeJpeg({.width = 16, .height = 8, .in = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE, .scans = scans}));
    }
    // Taller than the rows handed over at a time, so that the rows come in several parts.
    Write(h, "baseline-tall", EncodeJpeg({.width = 8, .height = 72}));
    Bytes cut = EncodeJpeg({.width = 32, .height = 32});
    // Two thirds by integer division: a 900-byte stream keeps 600 and loses its end-of-image
    // marker with the rest.
    cut.resize(cut.size() * 2 / 3);
    Write(h, "cut-short", cut);
}

// The library's harness: four bytes of settings and target (choices, a quality, the target's low
// and high byte), then the picture.
void ApiSeeds() {
    const std::string h = "api_fit_jpeg";
    // Prefixes the four setting bytes to a whole stream; the header is taken by value so it can be
    // extended and returned.
    const auto with = [](Bytes header, const Bytes& picture) {
        header.insert(header.end(), picture.begin(), picture.end());
        return header;
    };
    // Target bytes come low then high: DC 05 is 1500, 90 01 is 400, 2C 01 is 300, and FF FF is
    // 65535, far above what an 8 by 8 stream needs.
    Write(h, "defaults-1500", with({0, 0, 0xDC, 0x05}, EncodeJpeg({.width = 48, .height = 32})));
    Write(h, "optimized-grey-floor-400", with({2 | 4 | 16, 40, 0x90, 0x01}, EncodeJpeg({.width = 32, .height = 32})));
    Write(h, "progressive-exif-shrink-300",
          with({1 | 8 | 32, 70, 0x2C, 0x01}, EncodeJpeg({.width = 40, .height = 24, .exif = ExifPayload(false, 6)})));
    Write(h, "already-small", with({0, 0, 0xFF, 0xFF}, EncodeJpeg({.width = 8, .height = 8})));
}

void ExifSeeds() {
    const std::string h = "exif_segment";
    // As large as a camera's: 44 293 bytes, with its thumbnail's worth of filler after the tags.
    Bytes camera = ExifPayload(false, 6);
    // The payload grows with 0x5C filler to 44 289 bytes, so that with the two marker bytes and
    // the two length bytes the segment is 44 293 bytes.
    camera.resize(44293 - 4, 0x5C);
    Write(h, "camera-sized", EncodeJpeg({.width = 8, .height = 8, .exif = camera}));
    Write(h, "little-endian-6", EncodeJpeg({.width = 8, .height = 8, .exif = ExifPayload(false, 6)}));
    // Without JFIF the Exif segment comes right after the start-of-image marker, and this one is
    // big-endian with orientation 8.
    Write(h, "big-endian-8", EncodeJpeg({.width = 8, .height = 8, .jfif = false, .exif = ExifPayload(true, 8)}));
    Write(h, "no-exif", EncodeJpeg({.width = 8, .height = 8}));
    // A segment on its own, as the orientation reader is handed it.
    Bytes segment = {0xFF, 0xE1};
    const Bytes payload = ExifPayload(true, 3);
    // The length counts its own two bytes and the payload but not the marker: 44 + 2 = 46.
    PutBe16(segment, static_cast<uint32_t>(payload.size() + 2));
    segment.insert(segment.end(), payload.begin(), payload.end());
    Write(h, "segment-only", segment);
    // A start-of-image marker, then the segment, then nothing.
    Bytes bare = {0xFF, 0xD8};
    bare.insert(bare.end(), segment.begin(), segment.end());
    Write(h, "bare", bare);
}

// The density harness: a unit and two densities (five bytes), then a source's stream.
void DensitySeeds() {
    // For each seed the harness writes the five-byte density first, then decodes the stream after
    // it as a source.
    const std::string h = "jfif_density";
    const auto with = [](Bytes header, const Bytes& stream) {
        header.insert(header.end(), stream.begin(), stream.end());
        return header;
    };
    // 2C 01 is 300 low byte first, with unit 1; the source stream has a JFIF marker, so its own
    // 300 dpi is read and written back.
    Write(h, "dpi-300-jfif", with({1, 0x2C, 0x01, 0x2C, 0x01}, EncodeJpeg({.width = 8, .height = 8})));
    // Unit 2 with 0x76 = 118 both ways; the source has no JFIF marker, so the harness expects 1:1
    // with unit 0 back instead of a density of its own.
    Write(h, "dpcm-no-jfif", with({2, 0x76, 0x00, 0x76, 0x00}, EncodeJpeg({.width = 8, .height = 8, .jfif = false})));
    // Unit 0 with densities 2 and 1 states only an aspect ratio.
    Write(h, "aspect-grey", with({0, 2, 0, 1, 0}, EncodeJpeg({.width = 8, .height = 8, .in = JCS_GRAYSCALE,
                                                               .stored = JCS_GRAYSCALE})));
    // Five bytes and no stream: the written density (unit 7, x 65535, y 0) is checked, the decode
    // of the empty rest fails, and the run ends there.
    Write(h, "odd-unit-alone", {7, 0xFF, 0xFF, 0, 0});
}

// The clipboard harness: choices (bits: no picture, will not open, gives none, rows as they are,
// bit fill), width and height (16 bits each), the depth's index, then the rows.
void ClipboardSeeds() {
    const std::string h = "clipboard_picture";
    // Each row gets width * 4 bytes, enough for 32 bits a pixel, so the same data serves every
    // depth; shallower depths leave bytes over.
    const auto picture = [](uint8_t choices, uint16_t width, uint16_t height, uint8_t depth) {
        Bytes input = {choices};
        PutLe16(input, width);
        PutLe16(input, height);
        input.push_back(depth);
        const Bytes rows = Picture(width * 4u, height, 1);
        input.insert(input.end(), rows.begin(), rows.end());
        return input;
    };
    Write(h, "32-bits", picture(0, 9, 5, 2));
    Write(h, "24-bits", picture(0, 7, 3, 1));
    Write(h, "16-bits-filled", picture(16, 5, 4, 0));
    Write(h, "8-bits", picture(0, 6, 2, 5));
    Write(h, "rows-as-given", picture(8, 3, 3, 2));
    // Its rows are made up by the harness.
    Write(h, "too-large", {0, 0x2C, 0x01, 0x2C, 0x01, 2});
    // Only the first choice bit, with no width, height or depth after it.
    Write(h, "no-picture", {1});
    Write(h, "will-not-open", {2});
}

void IccSeeds() {
    const std::string h = "icc_profile";
    Write(h, "srgb", IccProfile(kSrgb));
    Write(h, "wide", IccProfile(kWide));
    // Ten bytes cut from the last colorant tag: the data ends at 218 while the header and table
    // still claim 228.
    Bytes short_tag = IccProfile(kSrgb);
    short_tag.resize(short_tag.size() - 10);
    Write(h, "cut", short_tag);
}

// ---- BMP -------------------------------------------------------------------------------------

struct BmpOptions {
    uint32_t header = 40;
    int32_t width = 7;
    int32_t height = 5;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t masks[3] = {0, 0, 0};
    Bytes pixels;  // empty: made to fit uncompressed rows
};

Bytes EncodeBmp(const BmpOptions& o) {
    const bool indexed = o.bits <= 8;
    // Core headers store palette entries in three bytes, the others in four with a zero pad byte.
    const uint32_t entry = o.header == 12 ? 3 : 4;
    // Only depths up to 8 get a palette, of 2^bits entries: 2, 16 or 256.
    const uint32_t colours = indexed ? (1u << o.bits) : 0;
    // With a 40-byte header the bit-field masks follow it as 12 separate bytes; larger headers
    // hold them inside.
    const bool separate_masks = o.compression == 3 && o.header == 40;
    // File header 14 bytes, then info header, masks and palette: an 8-bit picture with a 40-byte
    // header starts its pixels at 14 + 40 + 256 * 4 = 1078, a 24-bit one at 54.
    const uint32_t offset = 14 + o.header + (separate_masks ? 12 : 0) + colours * entry;
    Bytes pixels = o.pixels;
    if (pixels.empty()) {
        // A negative height means rows stored top-down; the row count is its magnitude either way.
        const uint32_t rows = static_cast<uint32_t>(o.height < 0 ? -o.height : o.height);
        // Rows are padded to whole 32-bit words: 7 pixels at 24 bits are 168 bits, rounded to 192,
        // that is 24 bytes.
        const uint32_t row_bytes = ((static_cast<uint32_t>(o.width) * o.bits + 31) / 32) * 4;
        pixels = Picture(row_bytes, rows, 1);
    }
    Bytes file;
    Append(file, "BM");
    PutLe32(file, offset + static_cast<uint32_t>(pixels.size()));
    PutLe32(file, 0);
    PutLe32(file, offset);
    PutLe32(file, o.header);
    // The core header has only 16-bit width, height, planes and depth, which is why it is 12
    // bytes.
    if (o.header == 12) {
        PutLe16(file, static_cast<uint32_t>(o.width));
        PutLe16(file, static_cast<uint32_t>(o.height));
        PutLe16(file, 1);
        PutLe16(file, o.bits);
    } else {
        PutLe32(file, static_cast<uint32_t>(o.width));
        PutLe32(file, static_cast<uint32_t>(o.height));
        PutLe16(file, 1);
        PutLe16(file, o.bits);
        PutLe32(file, o.compression);
        PutLe32(file, static_cast<uint32_t>(pixels.size()));
        // 2835 pixels per metre each way, about 72 dpi.
        PutLe32(file, 2835);
        PutLe32(file, 2835);
        // Colours used and important both 0, so the palette's size follows from the depth alone.
        PutLe32(file, 0);
        PutLe32(file, 0);
        // V4 and V5 headers carry the three masks right after their first 40 bytes.
        if (o.header > 40) {
            for (uint32_t mask : o.masks) PutLe32(file, mask);
        }
        // Pads the rest of a 108- or 124-byte header with zeros; for a 40-byte header nothing
        // changes.
        file.resize(14 + o.header, 0);
        if (separate_masks) {
            for (uint32_t mask : o.masks) PutLe32(file, mask);
        }
    }
    // Entries go blue, green, red, plus a pad byte for four-byte entries, the order BMP palettes
    // use.
    for (uint32_t i = 0; i < colours; ++i) {
        file.push_back(static_cast<uint8_t>(i * 37));
        file.push_back(static_cast<uint8_t>(255 - i));
        file.push_back(static_cast<uint8_t>(i * 11));
        if (entry == 4) file.push_back(0);
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

void BmpSeeds() {
    const std::string h = "bmp_reader";
    // The defaults are 7 by 5, a 40-byte header and no compression, so only depths of 8 or less
    // get a palette.
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) Write(h, "rgb-" + std::to_string(bits), EncodeBmp({.bits = bits}));
    Write(h, "top-down", EncodeBmp({.height = -4, .bits = 8}));
    Write(h, "core-header", EncodeBmp({.header = 12, .bits = 8}));
    Write(h, "core-header-24", EncodeBmp({.header = 12, .width = 3, .height = 2, .bits = 24}));
    Write(h, "bitfields-565", EncodeBmp({.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}}));
    Write(h, "bitfields-v4-32",
          EncodeBmp({.header = 108, .bits = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}));
    Write(h, "v5-24", EncodeBmp({.header = 124, .bits = 24}));
    // Runs, literal pixels, a delta, end of line and end of picture.
    Write(h, "rle8", EncodeBmp({.width = 8, .height = 4, .bits = 8, .compression = 1,
                                .pixels = {4, 1, 0, 3, 5, 6, 7, 0, 0, 0, 0, 2, 1, 1, 8, 2, 0, 0, 0, 1}}));
    // RLE4 counts four-bit pixels: 6,0x12 is six pixels alternating 1 and 2; 0,0 end of line; 0,3
    // three literal pixels 3,4,5 in two bytes; 0,0 end of line; 8,0x77 eight 7s; 0,1 end of
    // picture.
    Write(h, "rle4", EncodeBmp({.width = 8, .height = 3, .bits = 4, .compression = 2,
                                .pixels = {6, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 8, 0x77, 0, 1}}));
}

// ---- PNG -------------------------------------------------------------------------------------

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the Bytes passed to png_set_write_fn, so every chunk libpng writes is
    // appended to it.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void Flush(png_structp) {}

Bytes EncodePng(uint32_t width, uint32_t height, int colour_type, int depth, bool interlaced, bool transparency) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here; the run then ends, so nothing below needs its
    // own cleanup on failure.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "libpng could not write a seed\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, WriteToVector, Flush);
    png_set_IHDR(png, info, width, height, depth, colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // 2835 pixels per metre, the same resolution the BMP seeds state.
    png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i) palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16), 7};
        // At most 16 entries: 2 for depth 1, 4 for depth 2, 16 for depths 4 and 8, so the 16-entry
        // array always suffices.
        png_set_PLTE(png, info, palette, 1 << (depth < 4 ? depth : 4));
        if (transparency) {
            // Alpha for the first two palette entries only, 0 and 128; the others stay opaque.
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (transparency && (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_RGB)) {
        // A colour key: a grey picture uses gray 1, a colour picture red 1, green 2, blue 3.
        png_color_16 key{};
        key.gray = 1;
        key.red = 1;
        key.green = 2;
        key.blue = 3;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Palette and grey pictures have one channel a pixel.
    const int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3 : colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // Bits rounded up to whole bytes: 9 grey pixels at 1 bit need 2 bytes, 3 RGB pixels at 16 bits
    // need 18.
    const size_t row_bytes = (size_t{width} * static_cast<size_t>(channels * depth) + 7) / 8;
    Bytes pixels = Picture(static_cast<uint32_t>(row_bytes), height, 1);
    // At 8 bits an index could reach 255, past the 16 palette entries, so it is masked to 0..15;
    // at depth 2 an index cannot exceed 3.
    if (colour_type == PNG_COLOR_TYPE_PALETTE && depth == 8) {
        for (auto& p : pixels) p &= 15;  // within the palette
    }
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < height; ++y) rows.push_back(pixels.data() + y * row_bytes);
    // png_write_image makes the Adam7 passes itself when interlacing is set, so the rows are
    // handed over whole.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void PngSeeds() {
    const std::string h = "png_reader";
    Write(h, "grey-1", EncodePng(9, 5, PNG_COLOR_TYPE_GRAY, 1, false, false));
    Write(h, "grey-4-trns", EncodePng(6, 6, PNG_COLOR_TYPE_GRAY, 4, false, true));
    Write(h, "grey-16", EncodePng(5, 3, PNG_COLOR_TYPE_GRAY, 16, false, false));
    Write(h, "grey-alpha-8", EncodePng(4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false));
    Write(h, "rgb-8", EncodePng(7, 5, PNG_COLOR_TYPE_RGB, 8, false, false));
    Write(h, "rgb-16-trns", EncodePng(3, 3, PNG_COLOR_TYPE_RGB, 16, false, true));
    Write(h, "rgba-8-interlaced", EncodePng(11, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false));
    Write(h, "palette-2-trns", EncodePng(10, 4, PNG_COLOR_TYPE_PALETTE, 2, false, true));
    Write(h, "palette-8-interlaced", EncodePng(9, 9, PNG_COLOR_TYPE_PALETTE, 8, true, false));
}

// ---- the host's blocks -------------------------------------------------------------------------

// The harness's input: the info block's size (2 bytes), the info block, the bits block.
Bytes DibInput(int32_t width, int32_t height, uint16_t bits, uint32_t colours) {
    // A 40-byte info header: size, width, height, planes, depth and compression 0; the zeros up to
    // byte 32 cover image size and resolution.
    Bytes info;
    PutLe32(info, 40);
    PutLe32(info, static_cast<uint32_t>(width));
    PutLe32(info, static_cast<uint32_t>(height));
    PutLe16(info, 1);
    PutLe16(info, bits);
    PutLe32(info, 0);
    info.resize(32, 0);
    // Colours used, then important 0; the table that follows has exactly that many entries, so 20
    // for an 8-bit picture makes a table shorter than 256.
    PutLe32(info, colours);
    PutLe32(info, 0);
    for (uint32_t i = 0; i < colours; ++i) PutLe32(info, i * 0x010203u);
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    // The same 32-bit row padding as the BMP rows.
    const uint32_t row_bytes = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    Bytes input;
    // The prefix counts the info block with its table: 40 + 4 * 16 = 104 for the 4-bit seed.
    PutLe16(input, static_cast<uint32_t>(info.size()));
    input.insert(input.end(), info.begin(), info.end());
    const Bytes pixels = Picture(row_bytes, rows, 1);
    input.insert(input.end(), pixels.begin(), pixels.end());
    return input;
}

void DibSeeds() {
    const std::string h = "dib_conversion";
    Write(h, "bits-1", DibInput(9, 3, 1, 2));
    Write(h, "bits-4", DibInput(5, 4, 4, 16));
    Write(h, "bits-8-short-table", DibInput(6, 2, 8, 20));
    Write(h, "bits-16", DibInput(3, 3, 16, 0));
    Write(h, "bits-24-top-down", DibInput(5, -3, 24, 0));
    Write(h, "bits-32", DibInput(2, 2, 32, 0));
}

// ---- the plug-in helper's messages ----------------------------------------------------------------

// The harness's input: the size of the picture's memory file (8 bytes), then one packet.
Bytes HelperInput(uint64_t file_bytes, const std::vector<uint8_t>& packet) {
    // The file size as two little-endian 32-bit halves, low half first.
    Bytes input;
    PutLe32(input, static_cast<uint32_t>(file_bytes));
    PutLe32(input, static_cast<uint32_t>(file_bytes >> 32));
    input.insert(input.end(), packet.begin(), packet.end());
    return input;
}

void HelperSeeds() {
    namespace helper = inputs::helper;
    const std::string h = "plugin_helper_messages";
    // One request is reused: each Write encodes it as it stands, so later seeds keep earlier
    // fields, and the decode request still carries the path and head of the support query.
    helper::Request request;
    request.kind = helper::RequestKind::Load;
    request.path = "/usr/lib/tessavo/plugins/ifpng.spi";
    Write(h, "request-load", HelperInput(0, helper::EncodeRequest(request)));
    request.kind = helper::RequestKind::IsSupported;
    request.path = "/home/user/photo.png";
    const std::string head = "\x89PNG\r\n\x1a\n";
    // Copies eight bytes into the start of the head; whatever follows them in the head is left as
    // it was.
    std::copy(head.begin(), head.end(), request.head.begin());
    Write(h, "request-is-supported", HelperInput(0, helper::EncodeRequest(request)));
    request.kind = helper::RequestKind::Decode;
    request.max_pixels = 100'000'000;
    Write(h, "request-decode", HelperInput(0, helper::EncodeRequest(request)));
    request.kind = helper::RequestKind::Configure;
    request.parent = 0x3a00007;
    request.function = 1;
    Write(h, "request-configure", HelperInput(0, helper::EncodeRequest(request)));

    helper::Reply reply;
    reply.kind = helper::RequestKind::Load;
    reply.load = helper::LoadResult::Loaded;
    reply.has_configuration = true;
    reply.patterns = "*.bmp;*.dib;";
    Write(h, "reply-loaded", HelperInput(0, helper::EncodeReply(reply)));
    reply.load = helper::LoadResult::LoaderRefused;
    reply.patterns.clear();
    reply.loader_error = "/proc/self/fd/5: invalid ELF header";
    Write(h, "reply-refused", HelperInput(0, helper::EncodeReply(reply)));
    // Reset so that the load result, patterns and loader error do not travel into the later
    // replies.
    reply = {};
    reply.kind = helper::RequestKind::IsSupported;
    reply.answer = 1;
    Write(h, "reply-is-supported", HelperInput(0, helper::EncodeReply(reply)));
    reply.kind = helper::RequestKind::Decode;
    reply.decode = helper::DecodeResult::TooLarge;
    reply.width = 20000;
    reply.height = 15000;
    Write(h, "reply-too-large", HelperInput(0, helper::EncodeReply(reply)));
    reply.decode = helper::DecodeResult::Picture;
    reply.width = reply.height = 0;
    reply.info_bytes = 40;
    reply.bits_bytes = 4 * 3 * 2;
    // The memory file ends exactly where 24 bytes of bits after a 40-byte info block end.
    Write(h, "reply-picture", HelperInput(helper::BitsOffset(40) + 24, helper::EncodeReply(reply)));
    reply.bits_bytes = 4 * 3 * 3;
    // 36 bytes of bits claimed against the same file, 12 past its end.
    Write(h, "reply-picture-beyond-file", HelperInput(helper::BitsOffset(40) + 24, helper::EncodeReply(reply)));
}

// ---- INI, settings and sizes -------------------------------------------------------------------

std::string ReadText(const fs::path& path) {
    // Read in binary so line endings come back exactly as written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds '\r' before each '\n'; a text that already had "\r\n" would get "\r\r\n".
std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void TextSeeds() {
    // A settings file as the program writes it, made by the program's own writer.
    const fs::path scratch = g_root / "scratch.ini";
    // Removed before saving so the writer starts from no file, and again after reading so it does
    // not stay in the output folder beside the harness folders.
    fs::remove(scratch);
    engine::SaveSettings(scratch.string(), engine::DefaultSettings());
    const std::string settings = ReadText(scratch);
    fs::remove(scratch);
    const std::string registry = "[Software\\Quenthar\\Susie\\Plug-in]\nPath=/usr/lib/susie\n";
    // Lines at the edges of the INI grammar: both comment styles, padded section and key names, a
    // line without '=', an empty name, an unclosed section, number lists with gaps, signs and
    // trailing letters, an empty section name and an empty value.
    const std::string odd = "; comment\n# another\n[ option ]\n  maxsize =  7 \nno equals sign\n=empty name\n"
                            "[AdvOption\nQuantizerTableY=1,2,,3,-4,+5, 6x\nDownsampling Y=2x\n[]\nkey=\n";
    // Settings a run may start with, each changing what a compression is made of.
    const std::string c = "settings_compression";
    WriteText(c, "defaults", settings);
    WriteText(c, "progressive-grey", "[Option]\nCompMode=3\nGrayScale=1\n");
    WriteText(c, "optimised-float-smoothing", "[Option]\nCompMode=2\n[AdvOption]\nDCTMethod=0\nSmoothingLevel=60\n");
    WriteText(c, "fast-444", "[AdvOption]\nDCTMethod=2\nDownsampling Y=1x1\n");
    WriteText(c, "ten-blocks", "[AdvOption]\nDownsampling Y=4x2\nDownsampling Cb=1x1\nDownsampling Cr=1x1\n");
    WriteText(c, "chroma-3x1", "[Option]\nCompMode=1\n[AdvOption]\nDownsampling Y=3x1\n");
    WriteText(c, "custom-tables", "[AdvOption]\nCustomQuantizerTable=1\nForceBaseline=0\nQuantizerTableY=1,0,0,300,"
                                  "65535\nQuantizerTableCbCr=2,2,2\n");
    // The same five texts go to both harnesses.
    for (const std::string harness : {"ini_document", "settings_file"}) {
        WriteText(harness, "settings", settings);
        WriteText(harness, "settings-crlf", CrLf(settings));
        // A UTF-8 byte order mark before the same settings.
        WriteText(harness, "settings-bom", "\xEF\xBB\xBF" + settings);
        WriteText(harness, "registry", registry);
        WriteText(harness, "odd-lines", odd);
    }
    const std::string h = "size_option";
    for (const char* text : {"100KB", "1MB", "2GB", "500", "1B", "300BYTE", "1.5MB", "250kb", "0", "-1",
                             "2147483647B", "99999999999", "10 MB", "mb"}) {
        // Each text is its own file name, except the one starting with '-', which is named
        // "minus-one".
        WriteText(h, text[0] == '-' ? "minus-one" : text[0] == '.' ? "dot" : std::string(text), text);
    }
}

}  // namespace

// Command lines, their arguments separated by NUL bytes.
void WriteArgumentSeeds() {
    const std::string h = "arguments";
    const std::vector<std::vector<std::string>> lines = {
        {"-s", "300KB", "a.jpg", "b.jpg"},
        {"--size=1.5m", "a.jpg", "scan.png", "photos/", "-o", "out/"},
        {"--size", "2MB", "--subfolders", "--exif", "-p", "photos", "out"},
        {"--size", "300k", "--overwrite", "--json", "photos"},
        {"-s", "20k", "--shrink=60", "--mode", "progressive", "--grayscale", "--lowest-quality", "30", "-j", "4",
         "-f", "a.jpg", "b.jpg"},
        {"--", "-a.jpg", "-b.jpg"},
        {"--help"},
    };
    int number = 0;
    for (const std::vector<std::string>& line : lines) {
        std::string joined;
        // Arguments are joined by single NUL bytes with none after the last; std::string(1, '\0')
        // is needed because a "\0" literal would convert to an empty string.
        for (const std::string& argument : line) joined += (joined.empty() ? "" : std::string(1, '\0')) + argument;
        // Named line0 to line6 in the order of the list.
        WriteText(h, "line" + std::to_string(number++), joined);
    }
}

// Trees for the input planning: entries of (kind, length, name), kind bit 0 a folder, bits 1-2
// levels up first.
void WritePlanningSeeds() {
    const std::string h = "input_planning";
    // Kind byte, then the name's length in one byte (a name over 255 bytes would wrap), then the
    // name.
    const auto entry = [](uint8_t kind, const std::string& name) {
        return std::string(1, static_cast<char>(kind)) + std::string(1, static_cast<char>(name.size())) + name;
    };
    WriteText(h, "flat", entry(0, "a.jpg") + entry(0, "b.JPEG") + entry(0, "c.bmp") + entry(0, "note.txt"));
    WriteText(h, "same-name", entry(0, "a.jpg") + entry(0, "a.bmp") + entry(0, "a.png") + entry(0, "a"));
    // Kind 1 opens a folder; kind 4 has bits 1-2 equal to 2 and bit 0 clear, a file after going
    // two levels up; "deeper.jpg" is a folder despite its extension.
    WriteText(h, "tree", entry(1, "sub") + entry(0, "x.jpg") + entry(1, "deeper.jpg") + entry(0, "y.png") +
                             entry(4, "back.jpg") + entry(1, "out") + entry(0, "z.jpg"));
    // Names with control bytes, a leading dot, spaces and a semicolon, and non-ASCII bytes.
    WriteText(h, "odd-names", entry(0, "\x01\xff.jpg") + entry(0, "..jpg") + entry(0, "a b ; c.jpg") + entry(0, "\xe5\x86\x99.JPG"));
}

int main(int argc, char** argv) {
    // Exactly one argument is taken; any other count prints the usage and returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    fs::create_directories(g_root);
    // Each seed function fills its own harness folders; TextSeeds also writes and removes a
    // scratch file at the root.
    JpegSeeds();
    ExifSeeds();
    ApiSeeds();
    IccSeeds();
    DensitySeeds();
    ClipboardSeeds();
    BmpSeeds();
    PngSeeds();
    DibSeeds();
    HelperSeeds();
    TextSeeds();
    WriteArgumentSeeds();
    WritePlanningSeeds();
    return 0;
}
