#pragma once
// What our import plug-ins share: reading their input (a file or a block of memory) with every
// size bounded, answering GetPluginInfo, and handing a picture to the host as the two malloc'ed
// blocks of the plug-in interface. Nothing here throws across the entry points; failures are
// result codes.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "inputs/susie/spi.h"

namespace spi {

// Pictures beyond this many pixels are refused before anything is allocated for them: a few
// header bytes must not make the plug-in ask for gigabytes.
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
// Larger inputs are refused rather than read into memory.
inline constexpr uint64_t kMaxInputBytes = uint64_t{1} << 31;

// The bytes of the picture's file: owned when they were read from a file, borrowed when the host
// passed them in memory.
struct Input {
    std::vector<uint8_t> owned;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Fills `input` from GetPicture's first three arguments: a file name with the picture's offset in
// it, or bytes in memory with their count. SPI_SUCCESS, SPI_READ_ERROR, SPI_NO_MEMORY or
// SPI_UNKNOWN_FORMAT (an input kind that is neither).
int32_t ReadInput(const char* buf, intptr_t len, uint32_t flag, Input& input);

// Runs `work` on the input an entry point was given (see ReadInput); the result is work's, or the
// reading's failure, and an allocation failure anywhere becomes SPI_NO_MEMORY.
template <typename Work>
int32_t WithInput(const char* buf, intptr_t len, uint32_t flag, Work work) {
    try {
        Input input;
        const int32_t read = ReadInput(buf, len, flag, input);
        if (read != SPI_SUCCESS) return read;
        return work(input);
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    }
}

// GetPictureInfo's answer from what a reader found. Densities come per metre (0 or nonsense:
// unknown) and go out per inch, rounded.
void FillPictureInfo(uint32_t width, uint32_t height, int bits_per_pixel, int64_t x_per_metre, int64_t y_per_metre,
                     SpiPictureInfo& info);

// GetPluginInfo's answer: `text` into `buf` (cut to buflen - 1 bytes, always terminated); the
// result is the number of bytes written without the terminator, 0 when nothing could be.
int32_t AnswerInfo(const char* text, char* buf, int32_t buflen);

// The picture a plug-in hands over: 24 bits a pixel (blue, green, red) with no colour table, or
// for a grey picture 8 bits a pixel with a colour table of the 256 greys, so that the host knows
// it for grey. Info block: a 40-byte header and the table; bits block: rows bottom first, each
// padded to 4 bytes with zeros. Freed on destruction unless handed over.
class Picture24 {
public:
    Picture24() = default;
    ~Picture24();
    Picture24(const Picture24&) = delete;
    Picture24& operator=(const Picture24&) = delete;

    // SPI_SUCCESS, SPI_BROKEN_DATA (no pixels) or SPI_NO_MEMORY (too large or no memory).
    int32_t Allocate(uint32_t width, uint32_t height, bool grey = false);
    // The file's pixels per metre across and down, into the header (0 for a value that is not
    // positive or beyond the field).
    void SetDensity(int64_t x_per_metre, int64_t y_per_metre);
    // 3 (blue, green, red) or 1 (grey).
    int BytesPerPixel() const { return grey_ ? 1 : 3; }
    size_t InfoBytes() const;
    size_t BitsBytes() const { return row_bytes_ * height_; }
    // Row `index` counted from the bottom (0) up.
    uint8_t* RowFromBottom(uint32_t index) { return bits_ + static_cast<size_t>(index) * row_bytes_; }
    uint8_t* RowFromTop(uint32_t index) { return RowFromBottom(height_ - 1 - index); }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    // Gives both blocks to the host.
    void HandOver(void** info_block, void** bits_block);

private:
    uint8_t* info_ = nullptr;
    uint8_t* bits_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    size_t row_bytes_ = 0;
    bool grey_ = false;
};

// Asks the host's progress callback, if any; true when it wants the decoding to stop.
inline bool StopRequested(SpiProgress progress, int32_t done, int32_t total, intptr_t user) {
    return progress && progress(done, total, user) != 0;
}

// Reads little- and big-endian numbers; the caller has checked that the bytes are there.
inline uint16_t ReadLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}
inline uint32_t ReadBe32(const uint8_t* at) {
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
           (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
}

}  // namespace spi
