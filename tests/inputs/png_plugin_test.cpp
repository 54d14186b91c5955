// ifpng.spi on PNG files written here with libpng: every colour type and depth, palettes and
// transparency, interlaced or not, decoded through the host and compared pixel by pixel; then cut
// and damaged files, which must fail.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <random>

#include "inputs/susie/plugin_host.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using inputstest::DirectPlugin;
using inputstest::PluginFolders;
using Rgb = std::array<uint8_t, 3>;

struct PngSpec {
    std::string name;
    uint32_t width = 7;
    uint32_t height = 5;
    int depth = 8;
    int colour_type = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    size_t palette_entries = 0;
    size_t transparent_entries = 0;  // palette entries with an alpha of their own
    bool key = false;                // a tRNS colour key (grey or RGB)
};

// Names the case in test listings.
void PrintTo(const PngSpec& c, std::ostream* os) { *os << c.name; }

int Channels(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // palette
    }
}

// The sample of channel c at (x, y) at the file's depth. Sixteen-bit samples repeat their byte,
// so that any reduction to 8 bits gives that byte.
uint32_t Sample(const PngSpec& shape, uint32_t x, uint32_t y, int c) {
    if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) return (x + 3 * y) % shape.palette_entries;
    const bool alpha = (shape.colour_type & PNG_COLOR_MASK_ALPHA) != 0 && c == Channels(shape.colour_type) - 1;
    uint32_t byte = alpha ? (x * 60 + y * 100) % 256 : (x * 40 + y * 70 + static_cast<uint32_t>(c) * 90 + x * y * 3) % 256;
    if (alpha && x == 0) byte = 0;      // fully transparent
    if (alpha && x == 1) byte = 255;    // fully opaque
    if (shape.depth < 8) return (x + 2 * y + static_cast<uint32_t>(c)) % (1u << shape.depth);
    return shape.depth == 16 ? byte * 257 : byte;
}

uint8_t To8(const PngSpec& shape, uint32_t sample) {
    if (shape.depth == 16) return static_cast<uint8_t>(sample >> 8);
    return static_cast<uint8_t>(sample * 255 / ((1u << shape.depth) - 1));
}

Rgb PaletteColour(size_t i) {
    return Rgb{static_cast<uint8_t>(i * 29 + 3), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>(i * 71)};
}
uint8_t PaletteAlpha(size_t i) { return static_cast<uint8_t>(i * 97 % 256); }

// The tRNS key: the sample values of pixel (2, 1), so that some pixels match it.
std::array<uint32_t, 3> Key(const PngSpec& shape) {
    return {Sample(shape, 2, 1, 0), Sample(shape, 2, 1, 1), Sample(shape, 2, 1, 2)};
}

uint8_t OverWhite(uint8_t value, uint8_t alpha) { return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255); }

Rgb Expected(const PngSpec& shape, uint32_t x, uint32_t y) {
    if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) {
        const size_t index = Sample(shape, x, y, 0);
        const Rgb colour = PaletteColour(index);
        const uint8_t alpha = index < shape.transparent_entries ? PaletteAlpha(index) : 255;
        return {OverWhite(colour[0], alpha), OverWhite(colour[1], alpha), OverWhite(colour[2], alpha)};
    }
    const int channels = Channels(shape.colour_type);
    const bool grey = channels <= 2;
    const bool has_alpha = (shape.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    Rgb colour{};
    for (int c = 0; c < 3; ++c) colour[static_cast<size_t>(c)] = To8(shape, Sample(shape, x, y, grey ? 0 : c));
    uint8_t alpha = has_alpha ? To8(shape, Sample(shape, x, y, channels - 1)) : 255;
    if (shape.key) {
        const auto key = Key(shape);
        bool matches = Sample(shape, x, y, 0) == key[0];
        if (!grey) matches = matches && Sample(shape, x, y, 1) == key[1] && Sample(shape, x, y, 2) == key[2];
        if (matches) alpha = 0;
    }
    return {OverWhite(colour[0], alpha), OverWhite(colour[1], alpha), OverWhite(colour[2], alpha)};
}

struct WriteJob {
    const PngSpec* shape;
    png_bytepp rows;
    std::vector<uint8_t>* out;
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng's writing, with nothing to destroy between its setjmp and a jump.
bool RunWriter(png_structp png, png_infop info, const WriteJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    const PngSpec& shape = *job->shape;
    png_set_write_fn(png, job->out, WriteToVector, nullptr);
    png_set_IHDR(png, info, shape.width, shape.height, shape.depth, shape.colour_type,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte alphas[256];
    if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (size_t i = 0; i < shape.palette_entries; ++i) {
            const Rgb colour = PaletteColour(i);
            palette[i] = png_color{colour[0], colour[1], colour[2]};
            alphas[i] = PaletteAlpha(i);
        }
        png_set_PLTE(png, info, palette, static_cast<int>(shape.palette_entries));
        if (shape.transparent_entries > 0) {
            png_set_tRNS(png, info, alphas, static_cast<int>(shape.transparent_entries), nullptr);
        }
    }
    if (shape.key) {
        const auto key = Key(shape);
        png_color_16 colour{};
        colour.gray = static_cast<png_uint_16>(key[0]);
        colour.red = static_cast<png_uint_16>(key[0]);
        colour.green = static_cast<png_uint_16>(key[1]);
        colour.blue = static_cast<png_uint_16>(key[2]);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    return true;
}

std::vector<uint8_t> WritePng(const PngSpec& shape) {
    const int channels = Channels(shape.colour_type);
    std::vector<std::vector<uint8_t>> rows(shape.height);
    for (uint32_t y = 0; y < shape.height; ++y) {
        std::vector<uint8_t>& row = rows[y];
        row.assign((static_cast<size_t>(shape.width) * static_cast<size_t>(channels) * static_cast<size_t>(shape.depth) + 7) / 8, 0);
        size_t bit = 0;
        for (uint32_t x = 0; x < shape.width; ++x) {
            for (int c = 0; c < channels; ++c, bit += static_cast<size_t>(shape.depth)) {
                const uint32_t sample = Sample(shape, x, y, c);
                if (shape.depth == 16) {
                    row[bit / 8] = static_cast<uint8_t>(sample >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(sample);
                } else {
                    row[bit / 8] |= static_cast<uint8_t>(sample << (8 - shape.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const WriteJob job{&shape, pointers.data(), &out};
    const bool written = RunWriter(png, info, &job);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written) << shape.name;
    return out;
}

std::vector<PngSpec> Specs() {
    std::vector<PngSpec> specs;
    for (int depth : {1, 2, 4, 8, 16}) specs.push_back({.name = "grey" + std::to_string(depth), .depth = depth, .colour_type = PNG_COLOR_TYPE_GRAY});
    for (int depth : {8, 16}) {
        specs.push_back({.name = "grey_alpha" + std::to_string(depth), .depth = depth, .colour_type = PNG_COLOR_TYPE_GRAY_ALPHA});
        specs.push_back({.name = "rgb" + std::to_string(depth), .depth = depth, .colour_type = PNG_COLOR_TYPE_RGB});
        specs.push_back({.name = "rgba" + std::to_string(depth), .depth = depth, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA});
        specs.push_back({.name = "rgb_key" + std::to_string(depth), .depth = depth, .colour_type = PNG_COLOR_TYPE_RGB, .key = true});
    }
    for (int depth : {1, 2, 4, 8}) {
        const size_t entries = depth == 8 ? 200 : (size_t{1} << depth);
        specs.push_back({.name = "palette" + std::to_string(depth), .depth = depth, .colour_type = PNG_COLOR_TYPE_PALETTE,
                         .palette_entries = entries});
        specs.push_back({.name = "palette_alpha" + std::to_string(depth), .depth = depth,
                         .colour_type = PNG_COLOR_TYPE_PALETTE, .palette_entries = entries,
                         .transparent_entries = entries > 2 ? entries - 1 : 1});
    }
    specs.push_back({.name = "grey_key2", .depth = 2, .colour_type = PNG_COLOR_TYPE_GRAY, .key = true});
    specs.push_back({.name = "grey_key8", .depth = 8, .colour_type = PNG_COLOR_TYPE_GRAY, .key = true});
    specs.push_back({.name = "grey_key16", .depth = 16, .colour_type = PNG_COLOR_TYPE_GRAY, .key = true});
    specs.push_back({.name = "interlaced_rgba8", .width = 13, .height = 11, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true});
    specs.push_back({.name = "interlaced_palette2", .width = 9, .height = 10, .depth = 2, .colour_type = PNG_COLOR_TYPE_PALETTE,
                     .interlaced = true, .palette_entries = 4});
    specs.push_back({.name = "interlaced_grey16", .width = 3, .height = 9, .depth = 16, .colour_type = PNG_COLOR_TYPE_GRAY,
                     .interlaced = true});
    specs.push_back({.name = "one_pixel", .width = 1, .height = 1, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA});
    return specs;
}

class PngPlugin : public testing::TestWithParam<PngSpec> {};

TEST_P(PngPlugin, DecodesThroughTheHost) {
    const PngSpec& shape = GetParam();
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kPngPlugin, folders.Program(), "ifpng.spi");
    testsupport::MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    ASSERT_EQ(patterns, "*.png;");
    EXPECT_TRUE(recorder.Messages().empty());
    const std::string path = folders.Program() + "/picture.png";
    testsupport::WriteFile(path, WritePng(shape));

    EXPECT_TRUE(host.AnyPluginSupports(path));
    const auto bitmap = host.DecodeWithPlugins(path).bitmap;
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, shape.width);
    ASSERT_EQ(bitmap->height, shape.height);
    for (uint32_t y = 0; y < shape.height; ++y) {
        for (uint32_t x = 0; x < shape.width; ++x) {
            ASSERT_EQ(inputstest::PixelAt(*bitmap, x, y), Expected(shape, x, y)) << "at " << x << ", " << y;
        }
    }
    // A grey file (with or without transparency) is handed over as grey, and its density comes along.
    EXPECT_EQ(bitmap->grey, shape.colour_type == PNG_COLOR_TYPE_GRAY || shape.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA);
    EXPECT_EQ(bitmap->x_pixels_per_metre, 2835);
    EXPECT_EQ(bitmap->y_pixels_per_metre, 2835);
}

INSTANTIATE_TEST_SUITE_P(Files, PngPlugin, testing::ValuesIn(Specs()),
                         [](const testing::TestParamInfo<PngSpec>& param_info) { return param_info.param.name; });

TEST(PngPluginFailures, EveryCutOfAFileFails) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    for (const PngSpec& shape : {PngSpec{.name = "rgb"}, PngSpec{.name = "interlaced", .width = 9, .height = 9,
                                                                .colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true},
                                PngSpec{.name = "palette", .depth = 4, .colour_type = PNG_COLOR_TYPE_PALETTE,
                                        .palette_entries = 16, .transparent_entries = 5}}) {
        const std::vector<uint8_t> file = WritePng(shape);
        ASSERT_EQ(plugin.DecodeMemory(file), SPI_SUCCESS) << shape.name;
        for (size_t size = 0; size < file.size(); ++size) {
            const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_NE(plugin.DecodeMemory(cut), SPI_SUCCESS) << shape.name << " cut to " << size;
        }
    }
}

// Offset of the first byte of the first chunk of `type`.
size_t ChunkData(const std::vector<uint8_t>& file, const char* type) {
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = (uint32_t{file[at]} << 24) | (uint32_t{file[at + 1]} << 16) | (uint32_t{file[at + 2]} << 8) | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0) return at + 8;
        at += 12 + length;
    }
    return 0;
}

void FixCrc(std::vector<uint8_t>& file, size_t data, size_t length) {
    uLong crc = crc32(0, &file[data - 4], static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i) file[data + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

TEST(PngPluginFailures, DamagedFilesFail) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    const std::vector<uint8_t> good = WritePng({.name = "rgb", .width = 16, .height = 16});
    const size_t ihdr = ChunkData(good, "IHDR");
    const size_t idat = ChunkData(good, "IDAT");
    ASSERT_GT(ihdr, 0u);
    ASSERT_GT(idat, 0u);

    // Compressed pixels changed: the chunk's checksum no longer matches.
    std::vector<uint8_t> file = good;
    file[idat + 5] ^= 0x40;
    EXPECT_EQ(plugin.DecodeMemory(file), SPI_BROKEN_DATA);
    // The same with a fixed checksum: the compressed stream itself is then broken or too short.
    const uint32_t idat_length = (uint32_t{good[idat - 8]} << 24) | (uint32_t{good[idat - 7]} << 16) |
                                 (uint32_t{good[idat - 6]} << 8) | good[idat - 5];
    file = good;
    for (size_t i = 2; i < idat_length; ++i) file[idat + i] = 0xFF;
    FixCrc(file, idat, idat_length);
    EXPECT_NE(plugin.DecodeMemory(file), SPI_SUCCESS);

    struct HeaderCase {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    const std::vector<HeaderCase> headers = {
        {"huge_picture", 0, {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20}, SPI_NO_MEMORY},  // 20000 x 20000
        {"beyond_limits", 0, {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}, SPI_BROKEN_DATA},
        {"zero_width", 0, {0, 0, 0, 0}, SPI_BROKEN_DATA},
        {"depth_for_no_type", 8, {3}, SPI_BROKEN_DATA},
        {"unknown_colour_type", 9, {5}, SPI_BROKEN_DATA},
        {"unknown_interlace", 12, {7}, SPI_BROKEN_DATA},
    };
    for (const HeaderCase& c : headers) {
        file = good;
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(ihdr + c.offset));
        FixCrc(file, ihdr, 13);
        EXPECT_EQ(plugin.DecodeMemory(file), c.result) << c.name;
    }
    // A palette picture without its palette.
    std::vector<uint8_t> palette = WritePng({.name = "p", .depth = 8, .colour_type = PNG_COLOR_TYPE_PALETTE, .palette_entries = 40});
    const size_t plte = ChunkData(palette, "PLTE");
    ASSERT_GT(plte, 0u);
    std::memcpy(&palette[plte - 4], "zzTE", 4);  // an unknown ancillary chunk now
    FixCrc(palette, plte, 120);
    EXPECT_NE(plugin.DecodeMemory(palette), SPI_SUCCESS);
    // Not a PNG at all.
    file = good;
    file[1] = 'Q';
    EXPECT_EQ(plugin.DecodeMemory(file), SPI_UNKNOWN_FORMAT);
}

TEST(PngPluginFailures, RandomDamageNeverCrashes) {
    // Any result is allowed but a crash, a read outside the file (which the sanitizers catch) or
    // malformed blocks (which DecodeMemory checks).
    const DirectPlugin plugin(inputstest::kPngPlugin);
    const std::vector<std::vector<uint8_t>> originals = {
        WritePng({.name = "rgba", .colour_type = PNG_COLOR_TYPE_RGB_ALPHA}),
        WritePng({.name = "interlaced", .width = 9, .height = 9, .depth = 2, .colour_type = PNG_COLOR_TYPE_PALETTE,
                  .interlaced = true, .palette_entries = 4, .transparent_entries = 2})};
    std::mt19937 random(777);
    int failures = 0;
    for (const auto& original : originals) {
        for (int round = 0; round < 500; ++round) {
            std::vector<uint8_t> file = original;
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < changes; ++i) file[random() % file.size()] = static_cast<uint8_t>(random());
            if (plugin.DecodeMemory(file) != SPI_SUCCESS) ++failures;
        }
    }
    EXPECT_GT(failures, 0);
}

// The file the fuzzer found: a 16-bit grey picture whose next chunk, a compressed text, claims
// 0x3E000009 bytes in a file of 58.
const std::vector<uint8_t> kClaimsAGigabyte = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x10, 0x00, 0x00, 0x00, 0x00, 0x2E, 0xCD, 0x46, 0x67, 0x3E,
    0x00, 0x00, 0x09, 0x7A, 0x54, 0x58, 0x74, 0x63, 0x48, 0x52, 0x4D, 0x0A, 0x49, 0x44, 0x41, 0x54, 0xF5,
    0xEC, 0xFE, 0xFF, 0x44, 0x41, 0x54, 0x60};

// `file` with a chunk of `type` inserted before its pixels: its length field as given, its data
// and checksum as they come (the data runs to the end of the file when the length claims more).
std::vector<uint8_t> WithChunk(const std::vector<uint8_t>& file, const char* type, uint32_t length,
                               const std::vector<uint8_t>& data) {
    const size_t idat = ChunkData(file, "IDAT") - 8;
    std::vector<uint8_t> chunk = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                  static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + 4);
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(idat));
    out.insert(out.end(), chunk.begin(), chunk.end());
    if (length == data.size()) FixCrc(out, idat + 8, length);
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(idat), file.end());
    return out;
}

// Runs in the child of a death test, a process of its own: a chunk that claims far more than the
// file holds fails the file, and the plug-in's peak memory grows by far less than the claim.
bool FailsWithoutTheClaimedMemory(const std::vector<uint8_t>& file) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const int32_t decoded = plugin.DecodeMemory(file);
    SpiPictureInfo info{};
    const int32_t facts = plugin.PictureInfo(file, info);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long grown_kib = after.ru_maxrss - before.ru_maxrss;
    return decoded == SPI_BROKEN_DATA && facts == SPI_BROKEN_DATA && grown_kib < 64 * 1024;
}

// libpng reads these chunks into a zeroed buffer of the length they claim; the plug-in has no use
// for them and skips them instead.
TEST(PngPluginDeathTest, ChunksClaimingGigabytesAreNeverHeld) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<uint8_t> good = WritePng({.name = "rgb", .width = 4, .height = 4});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"the fuzzer's file", kClaimsAGigabyte},
        {"tEXt", WithChunk(good, "tEXt", 0x3E000000, {'K', 0, 'v'})},
        {"zTXt", WithChunk(good, "zTXt", 0x3E000000, {'K', 0, 0, 0x78})},
        {"iTXt", WithChunk(good, "iTXt", 0x3E000000, {'K', 0, 0, 0, 0, 0})},
        {"iCCP", WithChunk(good, "iCCP", 0x3E000000, {'P', 0, 0, 0x78})},
        {"eXIf", WithChunk(good, "eXIf", 0x3E000000, {'M', 'M', 0, 42})},
        {"sPLT", WithChunk(good, "sPLT", 0x3E000000, {'S', 0, 8})},
        {"pCAL", WithChunk(good, "pCAL", 0x3E000000, {'C', 0})},
        {"sCAL", WithChunk(good, "sCAL", 0x3E000000, {1, '1', 0, '1'})},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(std::exit(FailsWithoutTheClaimedMemory(c.file) ? 0 : 1), ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

void PutChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(length >> shift));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uLong crc = crc32(0, &file[start], static_cast<uInt>(file.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(crc >> shift));
}

// A white 1-bit grey picture of side x side pixels, compressed as tightly as zlib can, whose
// compressed stream holds only `stored_rows` rows and keeps only `kept_bytes` of its bytes (0: all).
std::vector<uint8_t> BlankPng(uint32_t side, uint32_t stored_rows, size_t kept_bytes = 0) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (const uint32_t value : {side, side}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
    }
    header.insert(header.end(), {1, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    std::vector<uint8_t> row(1 + side / 8, 0xFF);
    row[0] = 0;  // no filter
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<uint8_t> compressed(1 << 20);
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    for (uint32_t y = 0; y < stored_rows; ++y) {
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        deflate(&stream, Z_NO_FLUSH);
    }
    deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    if (kept_bytes != 0) compressed.resize(kept_bytes);
    PutChunk(file, "IDAT", compressed);
    PutChunk(file, "IEND", {});
    return file;
}

// Runs in the child of a death test, a process of its own: the file is refused as damaged, and
// the plug-in's peak memory grows by far less than its picture would take.
bool RefusedWithoutThePicturesMemory(const std::vector<uint8_t>& file) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const int32_t decoded = plugin.DecodeMemory(file);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return decoded == SPI_BROKEN_DATA && after.ru_maxrss - before.ru_maxrss < 64 * 1024;
}

// A picture of 16384 x 16384 pixels in a few kilobytes: compressed pixels that cannot hold every
// row (deflate gives at most 1032 bytes for one) are refused before the picture is allocated or a
// row decoded, instead of decoded up to where they end.
TEST(PngPluginDeathTest, ImageDataTooShortForItsRowsIsRefusedBeforeThePictureIsAllocated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<uint8_t> whole = BlankPng(16384, 16384);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"stream cut in half", BlankPng(16384, 16384, (whole.size() - 57) / 2)},
        {"stream of a quarter of the rows", BlankPng(16384, 4096)},
    };
    for (const auto& [name, file] : files) {
        EXPECT_LT(file.size(), 32u * 1024) << name;
        EXPECT_EXIT(std::exit(RefusedWithoutThePicturesMemory(file) ? 0 : 1), ::testing::ExitedWithCode(0), "") << name;
    }
    // Compressed as tightly as zlib can, a whole picture is not mistaken for a short one.
    const DirectPlugin plugin(inputstest::kPngPlugin);
    EXPECT_EQ(plugin.DecodeMemory(BlankPng(2048, 2048)), SPI_SUCCESS);
    EXPECT_EQ(plugin.DecodeMemory(BlankPng(2048, 2047)), SPI_BROKEN_DATA);
}

// Found by the fuzzer: a 16-bit RGB file whose tRNS chunk comes before a (suggested) palette, with
// damaged pixels further on.
const std::vector<uint8_t> kKeyBeforePalette = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x10, 0x02, 0x00, 0x00, 0x00, 0x89, 0xDA, 0xFE, 0xAB, 0x00,
    0x00, 0x00, 0x06, 0x74, 0x52, 0x4E, 0x53, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xC9, 0x4B, 0xAB, 0xF5,
    0x00, 0x00, 0x00, 0x09, 0x70, 0x48, 0x59, 0x73, 0x00, 0x00, 0x00, 0x09, 0x08, 0x03, 0x00, 0x00, 0x01,
    0xA0, 0x48, 0xC6, 0xB4, 0x00, 0x00, 0x00, 0x30, 0x50, 0x4C, 0x54, 0x45, 0x00, 0xFF, 0x07, 0x10, 0xEF,
    0x07, 0x20, 0xDF, 0x07, 0x30, 0xCF, 0x07, 0x40, 0xBF, 0x07, 0x50, 0xAF, 0x07, 0x60, 0x9F, 0x07, 0x70,
    0x8F, 0x07, 0x80, 0x7F, 0x07, 0x90, 0x6F, 0x07, 0xA0, 0x5F, 0x07, 0xB0, 0x4F, 0x07, 0xC0, 0x3F, 0x07,
    0xD0, 0x2F, 0x07, 0xE0, 0x1F, 0x07, 0xF0, 0x0F, 0x07, 0x82, 0x50, 0xD1, 0xAA, 0x00, 0x00, 0x00, 0x09,
    0x70, 0x48, 0x59, 0x73, 0x00, 0x00, 0x0B, 0x13, 0x00, 0x00, 0x0B, 0x13, 0x01, 0x00, 0x9A, 0x9C, 0x18,
    0x00, 0x00, 0x00, 0x35, 0x49, 0x44, 0x41, 0x54, 0x08, 0x99, 0x4D, 0x89, 0x01, 0x00, 0x0B, 0x13, 0x00,
    0x00, 0x0B, 0x13, 0x01, 0x00, 0x9A, 0x9C, 0x18, 0x00, 0x00, 0x00, 0x1B, 0x49, 0x44, 0x41, 0x54, 0x08,
    0x99, 0x63, 0x64, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0x40, 0x02, 0x4C, 0x2C, 0x18, 0x90, 0x89, 0x85,
    0x8D, 0x01, 0x0D, 0x03, 0x00, 0x85, 0xB6, 0x03, 0x2E, 0x46, 0xEC, 0xDB, 0x82, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// libpng cancels a tRNS chunk that comes before a palette chunk but still reports it present, so
// the pixels come without the alpha the reader expected: they are taken as plain RGB.
TEST(PngPluginFailures, ACancelledTransparencyKeyStillDecodes) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    for (int depth : {8, 16}) {
        const std::vector<uint8_t> keyed =
            WritePng({.name = "rgb_key", .width = 4, .height = 3, .depth = depth, .colour_type = PNG_COLOR_TYPE_RGB,
                      .key = true});
        ASSERT_EQ(plugin.DecodeMemory(keyed), SPI_SUCCESS) << depth;
        // WithChunk puts it right before the pixels, after the key.
        const std::vector<uint8_t> palette_after_key = WithChunk(keyed, "PLTE", 3, {10, 20, 30});
        EXPECT_EQ(plugin.DecodeMemory(palette_after_key), SPI_SUCCESS) << depth;
    }
    EXPECT_EQ(plugin.DecodeMemory(kKeyBeforePalette), SPI_BROKEN_DATA);
}

// Sound chunks of the kinds the reader skips fail nothing: the picture and its density come through.
TEST(PngPluginInfo, SoundChunksTheReaderSkipsFailNothing) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    const std::vector<uint8_t> good = WritePng({.name = "rgb", .width = 4, .height = 4});
    for (const char* type : {"tEXt", "eXIf", "gAMA", "sBIT"}) {
        const std::vector<uint8_t> data = std::string(type) == "tEXt"   ? std::vector<uint8_t>{'K', 0, 'v'}
                                          : std::string(type) == "eXIf" ? std::vector<uint8_t>{'M', 'M', 0, 42}
                                          : std::string(type) == "gAMA" ? std::vector<uint8_t>{0, 0, 0xB1, 0x8F}
                                                                        : std::vector<uint8_t>{8, 8, 8};
        const std::vector<uint8_t> file = WithChunk(good, type, static_cast<uint32_t>(data.size()), data);
        EXPECT_EQ(plugin.DecodeMemory(file), SPI_SUCCESS) << type;
        SpiPictureInfo info{};
        ASSERT_EQ(plugin.PictureInfo(file, info), SPI_SUCCESS) << type;
        EXPECT_EQ(info.width, 4) << type;
        EXPECT_EQ(info.x_density, 72) << type;
    }
}

TEST(PngPluginInfo, AnswersItsInformationAndPictureFacts) {
    const DirectPlugin plugin(inputstest::kPngPlugin);
    EXPECT_EQ(plugin.Info(0), "00IN");
    EXPECT_EQ(plugin.Info(2), "*.png");
    EXPECT_EQ(plugin.Info(4), "");
    const std::vector<uint8_t> file = WritePng({.name = "ga", .width = 21, .height = 4, .depth = 16,
                                               .colour_type = PNG_COLOR_TYPE_GRAY_ALPHA});
    EXPECT_TRUE(plugin.IsSupported(file));
    EXPECT_FALSE(plugin.IsSupported({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 0}));
    SpiPictureInfo info{};
    ASSERT_EQ(plugin.PictureInfo(file, info), SPI_SUCCESS);
    EXPECT_EQ(info.width, 21);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.colour_depth, 32);
    EXPECT_EQ(info.x_density, 72);
    EXPECT_EQ(info.info_text, nullptr);
}

TEST(ShippedPlugins, LoadTogetherAndClaimOnlyTheirOwnFiles) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kBmpPlugin, folders.Program(), "ifbmp.spi");
    PluginFolders::Install(inputstest::kPngPlugin, folders.Program(), "ifpng.spi");
    testsupport::MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    EXPECT_EQ(patterns, "*.bmp;*.dib;*.png;");
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_FALSE(host.HasConfigurationDlg(0));
    EXPECT_FALSE(host.HasConfigurationDlg(1));
    testsupport::WriteFile(folders.Program() + "/a.png", WritePng({.name = "a"}));
    testsupport::WriteText(folders.Program() + "/a.txt", "BN not a bitmap");
    EXPECT_TRUE(host.AnyPluginSupports(folders.Program() + "/a.png"));
    EXPECT_FALSE(host.AnyPluginSupports(folders.Program() + "/a.txt"));
    EXPECT_FALSE(host.DecodeWithPlugins(folders.Program() + "/a.txt").bitmap);
    // A PNG named as a bitmap is still read: decoding asks every plug-in.
    testsupport::WriteFile(folders.Program() + "/named.bmp", WritePng({.name = "b"}));
    EXPECT_TRUE(host.DecodeWithPlugins(folders.Program() + "/named.bmp").bitmap);
}

}  // namespace
