// ifbmp.spi on bitmap files written here: every depth, header and orientation it reads, decoded
// through the host and compared pixel by pixel; then cut and damaged files, which must fail.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <random>

#include "inputs/susie/plugin_host.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using inputstest::DirectPlugin;
using inputstest::PluginFolders;
using Rgb = std::array<uint8_t, 3>;

// A picture as rows from the top.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> pixels;
    const Rgb& At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct BmpFile {
    uint32_t header_bytes = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
    uint16_t bit_count = 24;
    uint32_t compression = 0;
    std::array<uint32_t, 3> masks{};  // red, green, blue; written for bit fields
    std::vector<Rgb> palette;
    uint32_t colours_used = 0;
    std::vector<uint8_t> pixels;  // the stored rows or the run-length stream
};

std::vector<uint8_t> Write(const BmpFile& bmp) {
    std::vector<uint8_t> info;
    if (bmp.header_bytes == 12) {
        PutLe32(info, 12);
        PutLe16(info, static_cast<uint32_t>(bmp.width));
        PutLe16(info, static_cast<uint32_t>(bmp.height));
        PutLe16(info, 1);
        PutLe16(info, bmp.bit_count);
    } else {
        PutLe32(info, bmp.header_bytes);
        PutLe32(info, static_cast<uint32_t>(bmp.width));
        PutLe32(info, static_cast<uint32_t>(bmp.height));
        PutLe16(info, 1);
        PutLe16(info, bmp.bit_count);
        PutLe32(info, bmp.compression);
        PutLe32(info, static_cast<uint32_t>(bmp.pixels.size()));
        PutLe32(info, 3780);  // 96 pixels per inch
        PutLe32(info, 3780);
        PutLe32(info, bmp.colours_used);
        PutLe32(info, 0);
        if (bmp.header_bytes >= 52) {
            for (uint32_t mask : bmp.masks) PutLe32(info, mask);
        }
        info.resize(bmp.header_bytes, 0);
        if (bmp.header_bytes == 40 && bmp.compression == 3) {
            for (uint32_t mask : bmp.masks) PutLe32(info, mask);
        }
    }
    for (const Rgb& colour : bmp.palette) {
        info.push_back(colour[2]);
        info.push_back(colour[1]);
        info.push_back(colour[0]);
        if (bmp.header_bytes != 12) info.push_back(0);
    }
    const uint32_t offset = static_cast<uint32_t>(14 + info.size());
    std::vector<uint8_t> file = {'B', 'M'};
    PutLe32(file, static_cast<uint32_t>(offset + bmp.pixels.size()));
    PutLe32(file, 0);
    PutLe32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bmp.pixels.begin(), bmp.pixels.end());
    return file;
}

// The picture's rows in storage order, each made by `row` and padded to 4 bytes.
std::vector<uint8_t> StoreRows(uint32_t height, bool top_down,
                               const std::function<std::vector<uint8_t>(uint32_t y_from_top)>& row) {
    std::vector<uint8_t> out;
    for (uint32_t stored = 0; stored < height; ++stored) {
        std::vector<uint8_t> bytes = row(top_down ? stored : height - 1 - stored);
        bytes.resize((bytes.size() + 3) / 4 * 4, 0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Indices (x * 3 + y * 5 + x * y) % count, a picture without long runs.
uint32_t IndexAt(uint32_t x, uint32_t y, uint32_t count) { return (x * 3 + y * 5 + x * y) % count; }

const std::vector<Rgb> kPalette16 = {
    {0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {255, 255, 0},
    {0, 255, 255}, {255, 0, 255},   {12, 34, 56},  {200, 100, 50}, {1, 2, 3},     {250, 240, 230},
    {128, 0, 0},   {0, 128, 0},     {0, 0, 128},   {77, 88, 99}};

std::vector<Rgb> Palette(size_t count) {
    std::vector<Rgb> palette;
    for (size_t i = 0; i < count; ++i) {
        palette.push_back(i < kPalette16.size() ? kPalette16[i]
                                                : Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                                      static_cast<uint8_t>(i * 7)});
    }
    return palette;
}

struct IndexedCase {
    uint32_t width;
    uint32_t height;
    int bit_count;
    uint32_t colours;  // entries stored and used
};

// An indexed file and the picture it holds.
std::pair<BmpFile, Picture> Indexed(const IndexedCase& c, bool top_down, uint32_t header_bytes = 40) {
    BmpFile bmp{.header_bytes = header_bytes,
                .width = static_cast<int32_t>(c.width),
                .height = top_down ? -static_cast<int32_t>(c.height) : static_cast<int32_t>(c.height),
                .bit_count = static_cast<uint16_t>(c.bit_count),
                .palette = Palette(c.colours),
                .colours_used = header_bytes == 12 || c.colours == (1u << c.bit_count) ? 0 : c.colours};
    Picture picture{c.width, c.height, {}};
    for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) picture.pixels.push_back(bmp.palette[IndexAt(x, y, c.colours)]);
    }
    bmp.pixels = StoreRows(c.height, top_down, [&](uint32_t y) {
        std::vector<uint8_t> row((c.width * c.bit_count + 7) / 8, 0);
        for (uint32_t x = 0; x < c.width; ++x) {
            const uint32_t index = IndexAt(x, y, c.colours);
            const uint32_t bit = x * c.bit_count;
            row[bit / 8] |= static_cast<uint8_t>(index << (8 - c.bit_count - bit % 8));
        }
        return row;
    });
    return {bmp, picture};
}

// A picture of direct colours whose channels survive the given field widths exactly.
Picture DirectPicture(uint32_t width, uint32_t height, int red_bits, int green_bits, int blue_bits) {
    auto widen = [](uint32_t value, int bits) {
        uint32_t widened = value << (8 - bits);
        for (int filled = bits; filled < 8; filled *= 2) widened |= widened >> filled;
        return static_cast<uint8_t>(widened);
    };
    Picture picture{width, height, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t seed = x * 37 + y * 91 + x * y * 13;
            picture.pixels.push_back(Rgb{widen(seed % (1u << red_bits), red_bits),
                                         widen((seed / 3) % (1u << green_bits), green_bits),
                                         widen((seed / 7) % (1u << blue_bits), blue_bits)});
        }
    }
    return picture;
}

uint32_t Narrow(uint8_t value, int bits) { return value >> (8 - bits); }

struct DecodeCase {
    std::string name;
    std::vector<uint8_t> file;
    Picture expected;
    bool grey = false;                 // a colour table of greys only
    int32_t pixels_per_metre = 3780;  // what Write stores; none in the headers that have no field for it
};

bool AllGrey(const std::vector<Rgb>& palette) {
    return std::all_of(palette.begin(), palette.end(), [](const Rgb& c) { return c[0] == c[1] && c[1] == c[2]; });
}

// The pixels per metre that Write stores in a header of `header_bytes`.
int32_t StoredDensity(uint32_t header_bytes) { return header_bytes >= 40 ? 3780 : 0; }

// Names the case in test listings.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    auto add_indexed = [&](const std::string& name, const IndexedCase& c, bool top_down, uint32_t header = 40) {
        auto [bmp, picture] = Indexed(c, top_down, header);
        cases.push_back({name, Write(bmp), picture, AllGrey(bmp.palette), StoredDensity(header)});
    };
    add_indexed("bits1_bottom_up", {13, 5, 1, 2}, false);
    add_indexed("bits1_top_down", {13, 5, 1, 2}, true);
    add_indexed("bits4_bottom_up", {7, 6, 4, 16}, false);
    add_indexed("bits4_few_colours", {7, 6, 4, 5}, false);
    add_indexed("bits4_top_down", {7, 6, 4, 16}, true);
    add_indexed("bits8_bottom_up", {9, 4, 8, 256}, false);
    add_indexed("bits8_few_colours_top_down", {9, 4, 8, 12}, true);
    add_indexed("os2_bits1", {10, 3, 1, 2}, false, 12);
    add_indexed("bits8_no_padding", {8, 3, 8, 200}, false);
    add_indexed("os2_bits8", {8, 5, 8, 256}, false, 12);
    add_indexed("v4_bits8", {5, 5, 8, 20}, false, 108);
    add_indexed("v5_bits4_top_down", {5, 5, 4, 16}, true, 124);
    add_indexed("os2v2_bits8", {8, 5, 8, 256}, false, 64);
    add_indexed("os2v2_short_bits4_top_down", {7, 6, 4, 16}, true, 16);
    {
        // Greys only: a grey picture, handed over as one.
        auto [bmp, picture] = Indexed({9, 4, 8, 3}, false);
        bmp.palette = {{0, 0, 0}, {128, 128, 128}, {250, 250, 250}};
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) picture.pixels[y * picture.width + x] = bmp.palette[IndexAt(x, y, 3)];
        }
        cases.push_back({"bits8_grey_palette", Write(bmp), picture, true});
    }

    // Direct colours, each with its own pixel encoding.
    struct DirectCase {
        std::string name;
        uint32_t header_bytes;
        int bit_count;
        uint32_t compression;
        std::array<uint32_t, 3> masks;
        std::array<int, 3> bits;  // red, green, blue field widths
        bool top_down;
    };
    const std::vector<DirectCase> direct = {
        {"bits16_555", 40, 16, 0, {}, {5, 5, 5}, false},
        {"bits16_555_top_down", 40, 16, 0, {}, {5, 5, 5}, true},
        {"bits16_565_bit_fields", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, {5, 6, 5}, false},
        {"bits16_444_bit_fields_v5", 124, 16, 3, {0x0F00, 0x00F0, 0x000F}, {4, 4, 4}, false},
        {"bits24_bottom_up", 40, 24, 0, {}, {8, 8, 8}, false},
        {"bits24_top_down", 40, 24, 0, {}, {8, 8, 8}, true},
        {"bits24_v4", 108, 24, 0, {}, {8, 8, 8}, false},
        {"os2_bits24", 12, 24, 0, {}, {8, 8, 8}, false},
        {"os2v2_bits24", 64, 24, 0, {}, {8, 8, 8}, false},
        {"bits32_bottom_up", 40, 32, 0, {}, {8, 8, 8}, false},
        {"bits32_top_down", 40, 32, 0, {}, {8, 8, 8}, true},
        {"bits32_bit_fields_rgbx", 40, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, {8, 8, 8}, false},
        {"bits32_bit_fields_v5", 124, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, {8, 8, 8}, true},
        {"bits32_ten_bit_fields_56", 56, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, {8, 8, 8}, false},
    };
    for (const DirectCase& d : direct) {
        const uint32_t width = 5;
        const uint32_t height = 4;
        const Picture picture = DirectPicture(width, height, d.bits[0], d.bits[1], d.bits[2]);
        BmpFile bmp{.header_bytes = d.header_bytes,
                    .width = static_cast<int32_t>(width),
                    .height = d.top_down ? -static_cast<int32_t>(height) : static_cast<int32_t>(height),
                    .bit_count = static_cast<uint16_t>(d.bit_count),
                    .compression = d.compression,
                    .masks = d.masks};
        bmp.pixels = StoreRows(height, d.top_down, [&](uint32_t y) {
            std::vector<uint8_t> row;
            for (uint32_t x = 0; x < width; ++x) {
                const Rgb& c = picture.At(x, y);
                if (d.bit_count == 24) {
                    row.insert(row.end(), {c[2], c[1], c[0]});
                    continue;
                }
                uint32_t value = 0;
                if (d.compression == 0 && d.bit_count == 16) {
                    value = (Narrow(c[0], 5) << 10) | (Narrow(c[1], 5) << 5) | Narrow(c[2], 5);
                } else if (d.compression == 0) {
                    value = 0x77000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
                } else {
                    // Each field from its mask; ten-bit fields hold the byte repeated into their low bits.
                    for (int channel = 0; channel < 3; ++channel) {
                        const uint32_t mask = d.masks[channel];
                        int shift = 0;
                        while (((mask >> shift) & 1u) == 0) ++shift;
                        int bits = 0;
                        while (((mask >> (shift + bits)) & 1u) != 0) ++bits;
                        uint32_t field = bits <= 8 ? Narrow(c[channel], bits)
                                                   : (uint32_t{c[channel]} << (bits - 8)) | (c[channel] >> (16 - bits));
                        value |= field << shift;
                    }
                }
                PutLe16(row, value);
                if (d.bit_count == 32) PutLe16(row, value >> 16);
            }
            return row;
        });
        cases.push_back({d.name, Write(bmp), picture, false, StoredDensity(d.header_bytes)});
    }

    // Run-length streams written by hand. Width 6, height 4, palette of 16.
    {
        const std::vector<Rgb> palette = Palette(16);
        // Rows from the bottom: run of 3 x index 2, absolute 1 4 5 (padded), end of line;
        // run 6 x 7 and end of line; a delta of (2, 1) from (0, 2) to (2, 3), then run 2 x 9;
        // end of picture. Row 2 and the rest of row 3 keep index 0.
        const std::vector<uint8_t> stream = {3, 2, 0, 3, 1, 4, 5, 0, 0, 0, 6, 7, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1};
        const std::vector<std::vector<uint32_t>> rows_from_top = {
            {0, 0, 9, 9, 0, 0}, {0, 0, 0, 0, 0, 0}, {7, 7, 7, 7, 7, 7}, {2, 2, 2, 1, 4, 5}};
        Picture picture{6, 4, {}};
        for (const auto& row : rows_from_top) {
            for (uint32_t index : row) picture.pixels.push_back(palette[index]);
        }
        BmpFile bmp{.width = 6, .height = 4, .bit_count = 8, .compression = 1, .palette = palette, .colours_used = 16,
                    .pixels = stream};
        cases.push_back({"rle8", Write(bmp), picture});
    }
    {
        const std::vector<Rgb> palette = Palette(16);
        // Width 7, height 3, rows from the bottom: run of 4 alternating 1 and 2, absolute 1 3 5
        // (two bytes), end of line; absolute 7 pixels 1..7 (four bytes), end of line; run of 9
        // alternating 15 and 14, cut at the edge, then the end of the picture.
        const std::vector<uint8_t> stream = {4, 0x12, 0, 3, 0x13, 0x50, 0, 0, 0, 7, 0x12, 0x34, 0x56, 0x70, 0, 0,
                                             9, 0xFE, 0, 1};
        const std::vector<std::vector<uint32_t>> rows_from_top = {
            {15, 14, 15, 14, 15, 14, 15}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 1, 2, 1, 3, 5}};
        Picture picture{7, 3, {}};
        for (const auto& row : rows_from_top) {
            for (uint32_t index : row) picture.pixels.push_back(palette[index]);
        }
        BmpFile bmp{.width = 7, .height = 3, .bit_count = 4, .compression = 2, .palette = palette, .pixels = stream};
        cases.push_back({"rle4", Write(bmp), picture});
    }
    return cases;
}

class BmpPlugin : public testing::TestWithParam<DecodeCase> {};

TEST_P(BmpPlugin, DecodesThroughTheHost) {
    const DecodeCase& c = GetParam();
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kBmpPlugin, folders.Program(), "ifbmp.spi");
    testsupport::MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    ASSERT_EQ(patterns, "*.bmp;*.dib;");
    EXPECT_TRUE(recorder.Messages().empty());
    const std::string path = folders.Program() + "/picture.bmp";
    testsupport::WriteFile(path, c.file);

    EXPECT_TRUE(host.AnyPluginSupports(path));
    const auto bitmap = host.DecodeWithPlugins(path).bitmap;
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, c.expected.width);
    ASSERT_EQ(bitmap->height, c.expected.height);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            ASSERT_EQ(inputstest::PixelAt(*bitmap, x, y), c.expected.At(x, y)) << "at " << x << ", " << y;
        }
    }
    // Besides the pixels: a grey picture is known for one, and the density comes along.
    EXPECT_EQ(bitmap->grey, c.grey);
    EXPECT_EQ(bitmap->x_pixels_per_metre, c.pixels_per_metre);
    EXPECT_EQ(bitmap->y_pixels_per_metre, c.pixels_per_metre);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpPlugin, testing::ValuesIn(DecodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& param_info) { return param_info.param.name; });

TEST(BmpPluginFailures, EveryCutOfAFileFails) {
    const DirectPlugin plugin(inputstest::kBmpPlugin);
    for (const DecodeCase& c : DecodeCases()) {
        // Rows without padding, so that no cut leaves all the pixels in place.
        if (c.name != "bits8_no_padding" && c.name != "rle8" && c.name != "rle4" && c.name != "os2_bits8" &&
            c.name != "bits32_top_down") {
            continue;
        }
        ASSERT_EQ(plugin.DecodeMemory(c.file), SPI_SUCCESS) << c.name;
        for (size_t size = 0; size < c.file.size(); ++size) {
            const std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_NE(plugin.DecodeMemory(cut), SPI_SUCCESS) << c.name << " cut to " << size;
        }
    }
}

TEST(BmpPluginFailures, CutFileFailsThroughTheHost) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kBmpPlugin, folders.Program(), "ifbmp.spi");
    testsupport::MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    std::vector<uint8_t> file = Write(Indexed({8, 8, 8, 256}, false).first);
    file.resize(file.size() - 9);
    testsupport::WriteFile(folders.Program() + "/cut.bmp", file);
    EXPECT_TRUE(host.AnyPluginSupports(folders.Program() + "/cut.bmp"));
    EXPECT_FALSE(host.DecodeWithPlugins(folders.Program() + "/cut.bmp").bitmap);
    EXPECT_TRUE(recorder.Messages().empty());
}

// A valid 8-bit file with one field of its headers replaced.
std::vector<uint8_t> Patched(size_t offset, uint32_t value, size_t bytes = 4) {
    std::vector<uint8_t> file = Write(Indexed({8, 4, 8, 16}, false).first);
    for (size_t i = 0; i < bytes; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return file;
}

TEST(BmpPluginFailures, NonsenseHeadersFail) {
    const DirectPlugin plugin(inputstest::kBmpPlugin);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"pixels_beyond_file", Patched(10, 100000)},
        {"zero_width", Patched(18, 0)},
        {"negative_width", Patched(18, static_cast<uint32_t>(-8))},
        {"zero_height", Patched(22, 0)},
        {"huge_picture", Patched(18, 0x40000000)},
        {"huge_height", Patched(22, 0x7FFFFFFF)},
        {"lowest_height", Patched(22, 0x80000000)},
        {"seven_bits", Patched(28, 7, 2)},
        {"unknown_compression", Patched(30, 9)},
        {"embedded_jpeg", Patched(30, 4)},
        {"run_length_with_wrong_depth", Patched(30, 2)},
        {"bit_fields_on_eight_bits", Patched(30, 3)},
    };
    for (const auto& [name, file] : files) EXPECT_NE(plugin.DecodeMemory(file), SPI_SUCCESS) << name;

    // Run-length pictures are never top-down.
    BmpFile rle{.width = 2, .height = -2, .bit_count = 8, .compression = 1, .palette = Palette(4), .colours_used = 4,
                .pixels = {2, 1, 0, 0, 2, 1, 0, 1}};
    EXPECT_NE(plugin.DecodeMemory(Write(rle)), SPI_SUCCESS);
    // A run-length stream that stops before the picture ends, without its end mark, or with its
    // end mark two rows below the top: the rows it never reached are not made up.
    rle.height = 3;
    rle.pixels = {2, 1, 0, 0, 2, 1};
    EXPECT_EQ(plugin.DecodeMemory(Write(rle)), SPI_BROKEN_DATA);
    rle.height = 4;
    rle.pixels = {2, 1, 0, 0, 2, 1, 0, 1};
    EXPECT_EQ(plugin.DecodeMemory(Write(rle)), SPI_BROKEN_DATA);
    // Masks whose bits are not one run.
    BmpFile fields{.width = 2, .height = 1, .bit_count = 32, .compression = 3, .masks = {0xF0F0, 0xFF0000, 0xFF},
                   .pixels = std::vector<uint8_t>(8, 1)};
    EXPECT_NE(plugin.DecodeMemory(Write(fields)), SPI_SUCCESS);
    // OS/2 2.x's compression 3 is Huffman coding, not bit fields: not ours to read.
    BmpFile huffman{.header_bytes = 64, .width = 8, .height = 1, .bit_count = 1, .compression = 3, .palette = Palette(2),
                    .pixels = std::vector<uint8_t>(4, 0)};
    EXPECT_EQ(plugin.DecodeMemory(Write(huffman)), SPI_UNKNOWN_FORMAT);
    // A header size that no bitmap has is not claimed either.
    const std::vector<uint8_t> odd_header = Patched(14, 44);
    EXPECT_FALSE(plugin.IsSupported(odd_header));
    EXPECT_EQ(plugin.DecodeMemory(odd_header), SPI_UNKNOWN_FORMAT);
}

// Runs in the child of a death test, a process of its own: the file is refused as damaged, and
// the plug-in's peak memory grows by far less than its picture would take.
bool RefusedWithoutThePicturesMemory(const std::vector<uint8_t>& file) {
    const DirectPlugin plugin(inputstest::kBmpPlugin);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const int32_t decoded = plugin.DecodeMemory(file);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return decoded == SPI_BROKEN_DATA && after.ru_maxrss - before.ru_maxrss < 64 * 1024;
}

// 64 bytes declaring 16384 x 16384 pixels of run-length data that ends at once: refused before
// a byte of the quarter gigapixel is allocated, instead of filled in with index 0.
TEST(BmpPluginDeathTest, RunLengthDataEndingBeforeItsRowsIsRefusedBeforeThePictureIsAllocated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::vector<uint8_t>> streams = {
        {0, 1},                 // the end of the picture at once
        {255, 1, 255, 1},       // two runs, then nothing
        {0, 2, 255, 255, 0, 1}  // a delta 255 rows up, then the end of the picture far below the top
    };
    for (const std::vector<uint8_t>& stream : streams) {
        const std::vector<uint8_t> file = Write({.width = 16384, .height = 16384, .bit_count = 8, .compression = 1,
                                                 .palette = Palette(2), .colours_used = 2, .pixels = stream});
        EXPECT_LE(file.size(), 70u);
        EXPECT_EXIT(std::exit(RefusedWithoutThePicturesMemory(file) ? 0 : 1), ::testing::ExitedWithCode(0), "")
            << stream.size();
    }
}

struct CutRunCase {
    const char* name;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> stream;
    std::vector<std::vector<uint32_t>> rows_from_top;  // palette indices
};

// Names the case in test listings.
void PrintTo(const CutRunCase& c, std::ostream* os) { *os << c.name; }

class BmpRunsLeavingThePicture : public testing::TestWithParam<CutRunCase> {};

// Pixels a run would put outside the picture are dropped, never wrapped into the next row; pixels
// the stream does not reach keep index 0.
TEST_P(BmpRunsLeavingThePicture, AreCutAndTheRestKeepsIndexZero) {
    const CutRunCase& c = GetParam();
    // Four colours told apart, none of them black, so that an unset pixel shows.
    const std::vector<Rgb> palette = {{12, 34, 56}, {200, 100, 50}, {1, 2, 3}, {250, 240, 230}};
    const BmpFile rle{.width = c.width, .height = c.height, .bit_count = 8, .compression = 1, .palette = palette,
                      .colours_used = 4, .pixels = c.stream};
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kBmpPlugin, folders.Program(), "ifbmp.spi");
    testsupport::MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    const std::string path = folders.Program() + "/runs.bmp";
    testsupport::WriteFile(path, Write(rle));

    const auto bitmap = host.DecodeWithPlugins(path).bitmap;
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, static_cast<uint32_t>(c.width));
    ASSERT_EQ(bitmap->height, static_cast<uint32_t>(c.height));
    ASSERT_EQ(c.rows_from_top.size(), bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        ASSERT_EQ(c.rows_from_top[y].size(), bitmap->width);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            EXPECT_EQ(inputstest::PixelAt(*bitmap, x, y), palette[c.rows_from_top[y][x]]) << "at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(recorder.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BmpRunsLeavingThePicture,
    testing::Values(
        // A run of 255 into a 2 x 2 picture, an absolute run wholly past the edge, then a delta
        // far out, which ends the picture: the rest of the stream is never read.
        CutRunCase{"runs_and_deltas_far_out", 2, 2,
                   {255, 1, 0, 5, 1, 2, 3, 1, 2, 0, 0, 2, 255, 255, 0, 2, 255, 255, 255, 3, 0, 1},
                   {{0, 0}, {1, 1}}},
        // A run one pixel too long, the next line, one pixel, a delta far to the right within the
        // row and a run there: nothing reaches the top row's second pixel.
        CutRunCase{"run_cut_at_the_right_edge", 2, 2, {3, 2, 0, 0, 1, 3, 0, 2, 200, 0, 5, 1, 0, 1},
                   {{3, 0}, {2, 2}}},
        // An absolute run of four in a row of three, then the end of the line and of the picture.
        CutRunCase{"absolute_run_cut_at_the_right_edge", 3, 2, {0, 4, 1, 2, 3, 1, 0, 0, 0, 1},
                   {{0, 0, 0}, {1, 2, 3}}}),
    [](const testing::TestParamInfo<CutRunCase>& param_info) { return std::string(param_info.param.name); });

uint64_t DeclaredPixels(const std::vector<uint8_t>& file) {
    auto le = [&](size_t at, size_t bytes) {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(file[at + i]) << (8 * i);
        return value;
    };
    if (le(14, 4) == 12) return static_cast<uint64_t>(le(18, 2)) * le(20, 2);
    const int64_t width = static_cast<int32_t>(le(18, 4));
    const int64_t height = static_cast<int32_t>(le(22, 4));
    return static_cast<uint64_t>(width < 0 ? -width : width) * static_cast<uint64_t>(height < 0 ? -height : height);
}

TEST(BmpPluginFailures, DamagedHeadersNeverCrash) {
    // Random bytes written over the headers and colour table: any result is allowed but a crash
    // or a read outside the file (which the sanitizers catch); a success must still hand over
    // well-formed blocks, which DecodeMemory checks.
    const DirectPlugin plugin(inputstest::kBmpPlugin);
    std::mt19937 random(12345);
    const std::vector<std::vector<uint8_t>> originals = {
        Write(Indexed({9, 4, 8, 256}, false).first), Write(Indexed({7, 6, 4, 16}, true, 124).first),
        DecodeCases()[DecodeCases().size() - 2].file, DecodeCases().back().file};
    int successes = 0;
    for (const auto& original : originals) {
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> file = original;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                const size_t at = random() % std::min<size_t>(file.size(), 80);
                file[at] = static_cast<uint8_t>(random());
            }
            // Huge pictures are legitimate (and refused by size elsewhere); here they would only
            // make the test slow.
            if (DeclaredPixels(file) > (uint64_t{1} << 20)) continue;
            if (plugin.DecodeMemory(file) == SPI_SUCCESS) ++successes;
        }
    }
    // Many damaged files still decode (a changed colour or pixel offset is no error).
    EXPECT_GT(successes, 0);
}

TEST(BmpPluginInfo, AnswersItsInformationAndPictureFacts) {
    const DirectPlugin plugin(inputstest::kBmpPlugin);
    EXPECT_EQ(plugin.Info(0), "00IN");
    EXPECT_EQ(plugin.Info(2), "*.bmp");
    EXPECT_EQ(plugin.Info(4), "*.dib");
    EXPECT_EQ(plugin.Info(6), "");
    const std::vector<uint8_t> file = Write(Indexed({13, 5, 4, 16}, true).first);
    EXPECT_TRUE(plugin.IsSupported(file));
    EXPECT_FALSE(plugin.IsSupported({'B', 'A', 1, 2, 3}));
    EXPECT_FALSE(plugin.IsSupported({}));
    SpiPictureInfo info{};
    ASSERT_EQ(plugin.PictureInfo(file, info), SPI_SUCCESS);
    EXPECT_EQ(info.width, 13);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.colour_depth, 4);
    EXPECT_EQ(info.x_density, 96);
    EXPECT_EQ(info.info_text, nullptr);
    EXPECT_EQ(plugin.PictureInfo({'B', 'M', 0}, info), SPI_UNKNOWN_FORMAT);
}

TEST(BmpPluginInfo, ReadsAFileFromTheGivenOffset) {
    // The file form of the input: a name, and where in the file the picture starts.
    testsupport::TempDir dir;
    const std::vector<uint8_t> bmp = Write(Indexed({4, 4, 8, 256}, false).first);
    // Copied into place, not inserted: GCC 12 at -O3 reports the insert as out of bounds.
    std::vector<uint8_t> padded(100 + bmp.size(), 0xAB);
    std::copy(bmp.begin(), bmp.end(), padded.begin() + 100);
    testsupport::WriteFile(dir / "plain.bmp", bmp);
    testsupport::WriteFile(dir / "padded.bin", padded);
    const DirectPlugin plugin(inputstest::kBmpPlugin);
    EXPECT_EQ(plugin.DecodeFile(dir / "plain.bmp"), SPI_SUCCESS);
    EXPECT_NE(plugin.DecodeFile(dir / "padded.bin"), SPI_SUCCESS);
    EXPECT_EQ(plugin.DecodeFile(dir / "padded.bin", 100), SPI_SUCCESS);
    EXPECT_NE(plugin.DecodeFile(dir / "padded.bin", 99), SPI_SUCCESS);
    EXPECT_NE(plugin.DecodeFile(dir / "plain.bmp", static_cast<intptr_t>(bmp.size()) + 1), SPI_SUCCESS);
    EXPECT_NE(plugin.DecodeFile(dir / "missing.bmp"), SPI_SUCCESS);
}

}  // namespace
