/*
 * Helpers that build files in the test plug-ins' format, read back what a test plug-in recorded,
 * and call a plug-in library directly to check the blocks it returns. TestFormatFile and InfoBlock
 * produce the bytes that the tests write to disk. PluginProbe reads the call record and the other
 * files that a test plug-in keeps beside its installed path. DirectPlugin resolves four entry
 * points when it is built, and its Check validates and frees every successful GetPicture result.
 * PixelAt reads a decoded 32-bit bottom-up bitmap.
 */
#include "tests/inputs/plugin_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace inputstest {
namespace {

// Appends the value low byte first, so 0x01020304 becomes 04 03 02 01.
void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Throws instead of returning null, so a DirectPlugin that was built never holds a missing entry
// point.
template <typename Function>
Function Find(const platform::DynamicLibrary& library, const char* name) {
    void* symbol = library.Symbol(name);
    if (!symbol) throw std::runtime_error(std::string("test plug-in lacks ") + name);
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

// The layout is "TSTF", the info size, the bits size, then the info bytes and the bits bytes. An
// absent block has the all-ones size and adds no bytes, so a 40-byte info block and a 4-byte bits
// block give 12 + 44 = 56 bytes.
std::vector<uint8_t> TestFormatFile(const std::optional<std::vector<uint8_t>>& info,
                                    const std::optional<std::vector<uint8_t>>& bits) {
    std::vector<uint8_t> file = {'T', 'S', 'T', 'F'};
    PutLe32(file, info ? static_cast<uint32_t>(info->size()) : 0xFFFFFFFFu);
    PutLe32(file, bits ? static_cast<uint32_t>(bits->size()) : 0xFFFFFFFFu);
    if (info) file.insert(file.end(), info->begin(), info->end());
    if (bits) file.insert(file.end(), bits->begin(), bits->end());
    return file;
}

// The fields are 4+4+4+2+2+4+4+4+4+4+4 = 40 bytes in header order. Width and height are cast bit
// for bit, so a negative height keeps its two's-complement bytes.
std::vector<uint8_t> InfoBlock(const InfoHeader& header) {
    std::vector<uint8_t> block;
    PutLe32(block, header.header_bytes);
    PutLe32(block, static_cast<uint32_t>(header.width));
    PutLe32(block, static_cast<uint32_t>(header.height));
    PutLe16(block, header.planes);
    PutLe16(block, header.bit_count);
    PutLe32(block, header.compression);
    PutLe32(block, 0);  // image size
    PutLe32(block, 2835);
    PutLe32(block, 2835);
    PutLe32(block, header.colours_used);
    PutLe32(block, 0);
    // A larger header's extra fields, zero.
    if (header.header_bytes > 40 && header.header_bytes < 4096) block.resize(header.header_bytes, 0);
    // Each palette entry is stored reversed with a zero pad, so {30, 20, 10} becomes 10, 20, 30,
    // 0. Outside 41..4095, header_bytes only fills the size field and the block stays 40 bytes.
    for (const auto& colour : header.palette) {
        block.push_back(colour[2]);
        block.push_back(colour[1]);
        block.push_back(colour[0]);
        block.push_back(0);
    }
    return block;
}

// Every reading goes through files that share this path as prefix: ".calls", ".head", ".hold" and
// ".waiting".
PluginProbe::PluginProbe(const std::string& installed_path) : path_(installed_path) {}

// A missing record yields no lines. Each tab ends a field, so "GetPicture\t/x/p.tst" gives
// {"GetPicture", "/x/p.tst"}. A line without tabs, even an empty one, still gives one field, which
// is why callers may read fields[0].
std::vector<std::vector<std::string>> PluginProbe::Lines() const {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path_ + ".calls");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        lines.push_back(std::move(fields));
    }
    return lines;
}

// Keeps only the three entry-point names, in record order. Other record kinds such as "Process" or
// "Descriptor" are skipped.
std::vector<std::string> PluginProbe::Calls() const {
    std::vector<std::string> calls;
    for (const auto& fields : Lines()) {
        if (fields[0] == "IsSupported" || fields[0] == "GetPicture" || fields[0] == "Configuration") {
            calls.push_back(fields[0]);
        }
    }
    return calls;
}

// The last IsSupported or GetPicture line with exactly one argument wins. The result is empty when
// there is none.
std::string PluginProbe::LastName() const {
    std::string name;
    for (const auto& fields : Lines()) {
        if ((fields[0] == "IsSupported" || fields[0] == "GetPicture") && fields.size() == 2) name = fields[1];
    }
    return name;
}

// Reads at most 2048 bytes. Whatever a short or missing file leaves unread stays zero.
std::array<uint8_t, 2048> PluginProbe::LastHead() const {
    std::array<uint8_t, 2048> head{};
    std::ifstream in(path_ + ".head", std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return head;
}

int PluginProbe::IsSupportedCalls() const {
    const std::vector<std::string> calls = Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "IsSupported"));
}

int PluginProbe::GetPictureCalls() const {
    const std::vector<std::string> calls = Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "GetPicture"));
}

// Reports true if any line of the record is "Concurrent".
bool PluginProbe::EverConcurrent() const {
    const auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [](const auto& fields) { return fields[0] == "Concurrent"; });
}

// The last "Process" line wins. A non-numeric field makes std::stoi throw.
int PluginProbe::LastProcess() const {
    int process = 0;
    for (const auto& fields : Lines()) {
        if (fields[0] == "Process" && fields.size() == 2) process = std::stoi(fields[1]);
    }
    return process;
}

std::vector<std::pair<int, std::string>> PluginProbe::Descriptors() const {
    std::vector<std::pair<int, std::string>> descriptors;
    for (const auto& fields : Lines()) {
        if (fields[0] == "Descriptor" && fields.size() == 3) descriptors.emplace_back(std::stoi(fields[1]), fields[2]);
    }
    return descriptors;
}

// Returns {0, -1} until a Configuration line with both fields appears, and after that the latest
// one.
std::pair<uintptr_t, int32_t> PluginProbe::LastConfiguration() const {
    std::pair<uintptr_t, int32_t> last{0, -1};
    for (const auto& fields : Lines()) {
        if (fields[0] == "Configuration" && fields.size() == 3) {
            last = {static_cast<uintptr_t>(std::stoull(fields[1])), static_cast<int32_t>(std::stol(fields[2]))};
        }
    }
    return last;
}

// The marker file's presence alone is the signal. Releasing when no marker exists ignores remove's
// result.
void PluginProbe::HoldPictures(bool hold) const {
    const std::string mark = path_ + ".hold";
    if (hold) {
        std::ofstream{mark};
    } else {
        std::remove(mark.c_str());
    }
}

// Reports 1 when the ".waiting" file exists and 0 otherwise.
int PluginProbe::PicturesWaiting() const {
    struct stat info {};
    return stat((path_ + ".waiting").c_str(), &info) == 0 ? 1 : 0;
}

// FaultFile("GetPicture", "segv") gives the bytes of "FAULT GetPicture segv\n".
std::vector<uint8_t> FaultFile(const std::string& entry_point, const std::string& deed) {
    const std::string text = "FAULT " + entry_point + " " + deed + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Any failure to open or resolve throws, so no half-built object is left.
DirectPlugin::DirectPlugin(const std::string& path) {
    if (!library_.Open(path)) throw std::runtime_error("cannot open " + path + ": " + library_.Error());
    get_plugin_info_ = Find<SpiGetPluginInfoFn>(library_, "GetPluginInfo");
    is_supported_ = Find<SpiIsSupportedFn>(library_, "IsSupported");
    get_picture_info_ = Find<SpiGetPictureInfoFn>(library_, "GetPictureInfo");
    get_picture_ = Find<SpiGetPictureFn>(library_, "GetPicture");
}

// The plug-in is told 260 bytes of a 261-byte zeroed buffer, so the last byte always ends the
// string. A zero return gives "".
std::string DirectPlugin::Info(int32_t number) const {
    char buffer[261] = {};
    if (get_plugin_info_(number, buffer, 260) == 0) return {};
    return buffer;
}

// Passes a zero-filled head of SPI_HEAD_BYTES with the file's leading bytes copied in, and the
// fixed name "file".
bool DirectPlugin::IsSupported(const std::vector<uint8_t>& file) const {
    std::array<uint8_t, SPI_HEAD_BYTES> head{};
    std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), head.size())),
              head.begin());
    return is_supported_("file", head.data()) != 0;
}

// Failures return at once without touching either pointer. On success both blocks are measured
// with malloc_usable_size, so they must come from malloc, and both are freed even when an
// expectation fails.
int32_t DirectPlugin::Check(int32_t result, void* info, void* bits) const {
    if (result != SPI_SUCCESS) return result;
    EXPECT_NE(info, nullptr);
    EXPECT_NE(bits, nullptr);
    if (info && bits) {
        SpiBitmapInfoHeader header{};
        EXPECT_GE(malloc_usable_size(info), sizeof(header));
        std::memcpy(&header, info, sizeof(header));
        EXPECT_EQ(header.biSize, 40u);
        // 24 bits a pixel, or 8 with a table of the 256 greys for a grey picture.
        EXPECT_TRUE(header.biBitCount == 24 || header.biBitCount == 8) << header.biBitCount;
        if (header.biBitCount == 8) {
            EXPECT_EQ(header.biClrUsed, 256u);
            const bool has_table = malloc_usable_size(info) >= sizeof(header) + 256 * 4;
            EXPECT_TRUE(has_table);
            const auto* table = static_cast<const uint8_t*>(info) + sizeof(header);
            // has_table stops the loop before any read when the block is too short for 1024 table
            // bytes.
            for (unsigned level = 0; has_table && level < 256; ++level) {
                EXPECT_TRUE(table[level * 4] == level && table[level * 4 + 1] == level && table[level * 4 + 2] == level)
                    << "entry " << level;
            }
        }
        EXPECT_EQ(header.biCompression, 0u);
        EXPECT_GT(header.biWidth, 0);
        EXPECT_GT(header.biHeight, 0);
        // Each row is rounded up to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 *
        // 4 = 12 bytes, so height 2 needs 24.
        const uint64_t row_bytes =
            (static_cast<uint64_t>(header.biWidth) * static_cast<uint64_t>(header.biBitCount) + 31) / 32 * 4;
        EXPECT_GE(malloc_usable_size(bits), row_bytes * static_cast<uint64_t>(header.biHeight));
    }
    // Runs even when only one pointer came back; free of null does nothing.
    std::free(info);
    std::free(bits);
    return result;
}

int32_t DirectPlugin::DecodeMemory(const std::vector<uint8_t>& bytes) const {
    // A copy of exactly the file's size, so that the sanitizers see a read past its end.
    const std::unique_ptr<char[]> copy(new char[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    void* info = nullptr;
    void* bits = nullptr;
    // The second argument carries the byte count here, and the file offset in DecodeFile.
    const int32_t result = get_picture_(copy.get(), static_cast<intptr_t>(bytes.size()), SPI_INPUT_MEMORY, &info,
                                        &bits, nullptr, 0);
    return Check(result, info, bits);
}

int32_t DirectPlugin::DecodeFile(const std::string& path, intptr_t offset) const {
    void* info = nullptr;
    void* bits = nullptr;
    const int32_t result = get_picture_(path.c_str(), offset, SPI_INPUT_FILE, &info, &bits, nullptr, 0);
    return Check(result, info, bits);
}

// Passes the vector's own bytes, with no exact-size copy, and returns the result unchecked.
int32_t DirectPlugin::PictureInfo(const std::vector<uint8_t>& bytes, SpiPictureInfo& info) const {
    return get_picture_info_(reinterpret_cast<const char*>(bytes.data()), static_cast<intptr_t>(bytes.size()),
                             SPI_INPUT_MEMORY, &info);
}

// The bitmap is bottom-up, so top-based y maps to row height-1-y, which is row 2 for y 0 at height
// 3. Bytes are stored blue, green, red, so they are reversed. Nothing checks x or y.
std::array<uint8_t, 3> PixelAt(const platform::Bitmap& bitmap, uint32_t x, uint32_t y) {
    const size_t row = bitmap.height - 1 - y;
    const uint8_t* pixel = bitmap.rows.data() + row * bitmap.RowBytes() + static_cast<size_t>(x) * 4;
    return {pixel[2], pixel[1], pixel[0]};
}

}  // namespace inputstest
