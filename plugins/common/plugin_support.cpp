/*
 * Gives the import plug-ins their input bytes, copied from a file at an offset or borrowed from
 * host memory, and builds the picture blocks they hand over. Picture24 allocates a 40-byte bitmap
 * info header (with a 256-entry grey table for grey pictures) and zeroed, 4-byte-padded rows.
 * Allocate must come before the row accessors, SetDensity or HandOver, after which the host owns
 * both blocks. FillPictureInfo converts densities from per metre to per inch for the info query.
 */
#include "plugins/common/plugin_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace spi {
namespace {

constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kGreyLevels = 256;

void WriteLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void WriteLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int32_t ReadInput(const char* buf, intptr_t len, uint32_t flag, Input& input) {
    if (!buf) return SPI_READ_ERROR;
    switch (flag & SPI_INPUT_MASK) {
        case SPI_INPUT_MEMORY:
            // In memory, `len` is the byte count; the host's bytes are borrowed, not copied.
            if (len < 0) return SPI_READ_ERROR;
            input.data = reinterpret_cast<const uint8_t*>(buf);
            input.size = static_cast<size_t>(len);
            return SPI_SUCCESS;
        case SPI_INPUT_FILE:
            break;
        default:
            return SPI_UNKNOWN_FORMAT;
    }
    // For a file, `len` is the picture's offset within it.
    if (len < 0) return SPI_READ_ERROR;
    const FileDescriptor file(open(buf, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return SPI_READ_ERROR;
    struct stat info {};
    // Only a regular file's size can bound the read below.
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return SPI_READ_ERROR;
    const uint64_t file_bytes = static_cast<uint64_t>(info.st_size);
    const uint64_t offset = static_cast<uint64_t>(len);
    if (offset > file_bytes) return SPI_READ_ERROR;
    // Offset 100 in a 1000-byte file: 900 bytes are wanted.
    const uint64_t wanted = file_bytes - offset;
    if (wanted > kMaxInputBytes) return SPI_NO_MEMORY;
    try {
        input.owned.resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    }
    // The file may shrink while it is read; what arrives is what counts.
    size_t filled = 0;
    while (filled < input.owned.size()) {
        const ssize_t got = pread(file.Get(), input.owned.data() + filled, input.owned.size() - filled,
                                  static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return SPI_READ_ERROR;
        // End of file before st_size: the file shrank, and the buffer is cut to what arrived.
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    input.owned.resize(filled);
    input.data = input.owned.data();
    input.size = input.owned.size();
    return SPI_SUCCESS;
}

int32_t AnswerInfo(const char* text, char* buf, int32_t buflen) {
    if (!buf || buflen <= 0) return 0;
    // One byte stays for the terminator: buflen 1 writes only "\0" and returns 0.
    const size_t room = static_cast<size_t>(buflen) - 1;
    size_t length = std::strlen(text);
    if (length > room) length = room;
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return static_cast<int32_t>(length);
}

Picture24::~Picture24() {
    std::free(info_);
    std::free(bits_);
}

int32_t Picture24::Allocate(uint32_t width, uint32_t height, bool grey) {
    if (width == 0 || height == 0) return SPI_BROKEN_DATA;
    // Also keeps both sides within the header's signed 32-bit fields.
    if (static_cast<uint64_t>(width) * height > kMaxPixels) return SPI_NO_MEMORY;
    grey_ = grey;
    const int bits_per_pixel = grey ? 8 : 24;
    // Rows round up to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes with one byte of padding.
    row_bytes_ = ((static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel) + 31) / 32) * 4;
    const size_t image_bytes = row_bytes_ * height;
    // InfoBytes reads grey_, so grey_ must already be set.
    info_ = static_cast<uint8_t*>(std::malloc(InfoBytes()));
    // Zeroed, so that the padding at the end of each row is 0.
    bits_ = static_cast<uint8_t*>(std::calloc(image_bytes, 1));
    // A block that was allocated is freed by the destructor; width and height stay 0.
    if (!info_ || !bits_) return SPI_NO_MEMORY;
    width_ = width;
    height_ = height;
    std::memset(info_, 0, InfoBytes());
    WriteLe32(info_, kInfoHeaderBytes);
    WriteLe32(info_ + 4, width);
    WriteLe32(info_ + 8, height);  // positive: bottom row first
    WriteLe16(info_ + 12, 1);
    WriteLe16(info_ + 14, static_cast<uint16_t>(bits_per_pixel));
    // Compression 0: uncompressed pixels.
    WriteLe32(info_ + 16, 0);
    WriteLe32(info_ + 20, static_cast<uint32_t>(image_bytes));
    if (grey) {
        // Colours used; each table entry is blue, green, red and a reserved byte left 0 by the
        // memset.
        WriteLe32(info_ + 32, kGreyLevels);
        for (uint32_t level = 0; level < kGreyLevels; ++level) {
            uint8_t* entry = info_ + kInfoHeaderBytes + level * 4;
            entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(level);
        }
    }
    return SPI_SUCCESS;
}

size_t Picture24::InfoBytes() const { return kInfoHeaderBytes + (grey_ ? kGreyLevels * 4 : 0); }

void Picture24::SetDensity(int64_t x_per_metre, int64_t y_per_metre) {
    if (!info_) return;
    const auto field = [](int64_t per_metre) {
        return per_metre > 0 && per_metre <= INT32_MAX ? static_cast<uint32_t>(per_metre) : 0u;
    };
    WriteLe32(info_ + 24, field(x_per_metre));
    WriteLe32(info_ + 28, field(y_per_metre));
}

// The destructor then frees two null pointers, which does nothing.
void Picture24::HandOver(void** info_block, void** bits_block) {
    *info_block = info_;
    *bits_block = bits_;
    info_ = nullptr;
    bits_ = nullptr;
}

void FillPictureInfo(uint32_t width, uint32_t height, int bits_per_pixel, int64_t x_per_metre, int64_t y_per_metre,
                     SpiPictureInfo& info) {
    const auto per_inch = [](int64_t per_metre) -> uint16_t {
        if (per_metre <= 0 || per_metre > 2'500'000) return 0;
        // Metres to inches times 0.0254, rounded: 2835 per metre gives (720090 + 5000) / 10000 =
        // 72. The 2,500,000 limit keeps the result at most 63500, within 16 bits.
        return static_cast<uint16_t>((per_metre * 254 + 5000) / 10000);
    };
    // Fields not set below stay 0.
    std::memset(&info, 0, sizeof info);
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    info.x_density = per_inch(x_per_metre);
    info.y_density = per_inch(y_per_metre);
    info.colour_depth = static_cast<int16_t>(bits_per_pixel);
}

}  // namespace spi
