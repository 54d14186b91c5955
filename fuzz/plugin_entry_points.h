#pragma once
// A plug-in driven the way the host drives it, through its entry points only: GetPluginInfo,
// IsSupported on the first 2048 bytes, GetPictureInfo, then GetPicture, on the bytes in memory or
// on a file holding them at an offset, with a progress callback that may ask for the stop; what
// GetPicture hands over goes through the host's conversion. The plug-in's sources are compiled
// into the harness (a plug-in is a shared library the sanitizers' runtime would not be linked
// into), so its entry points are this program's own functions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "inputs/susie/dib_conversion.h"
#include "inputs/susie/spi.h"

namespace fuzzsupport {

struct PluginProgress {
    int32_t calls = 0;
    int32_t last_done = -1;
    int32_t stop_after = -1;  // calls; -1: never
};

inline int32_t OnPluginProgress(int32_t done, int32_t total, intptr_t user) {
    PluginProgress& progress = *reinterpret_cast<PluginProgress*>(user);
    FUZZ_CHECK(done >= 0 && done <= total);
    FUZZ_CHECK(done >= progress.last_done);
    progress.last_done = done;
    return ++progress.calls == progress.stop_after ? 1 : 0;
}

inline uint32_t ReadLe32At(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

// The bytes an info block holds by its own header: the header and its colour table.
inline size_t InfoBlockBytes(const uint8_t* info) {
    SpiBitmapInfoHeader header;
    std::memcpy(&header, info, sizeof header);
    size_t entries = header.biClrUsed;
    if (entries == 0 && header.biBitCount <= 8) entries = size_t{1} << header.biBitCount;
    return header.biSize + entries * 4;
}

// Drives the plug-in over `data`. Pictures of more than `max_pixels` (by GetPictureInfo) are not
// decoded: the plug-ins allow far larger ones, which would take seconds an input, and a smaller
// picture covers the same code.
inline void DrivePlugin(const uint8_t* data, size_t size, uint64_t max_pixels) {
    char text[SPI_PLUGIN_INFO_BUFFER];
    // Short buffers too: the answer is cut and always terminated.
    const int32_t buflen = size % 3 == 0 ? static_cast<int32_t>(1 + size % 9) : SPI_PLUGIN_INFO_BUFFER;
    for (int32_t infono = -1; infono < 8; ++infono) {
        std::memset(text, 0x55, sizeof text);
        const int32_t written = GetPluginInfo(infono, text, buflen);
        FUZZ_CHECK(written >= 0 && written < buflen);
        if (written > 0) FUZZ_CHECK(text[written] == '\0');
    }

    // What the host shows IsSupported: the file's head, zeros past its end.
    std::vector<uint8_t> head(SPI_HEAD_BYTES, 0);
    if (size > 0) std::memcpy(head.data(), data, std::min<size_t>(size, SPI_HEAD_BYTES));
    const bool supported = IsSupported("picture", head.data()) != 0;

    // Every fourth input is read from a file, at an offset of the input's own choosing; the rest
    // from memory. The input's size picks, so that the same input always takes the same path.
    const bool from_file = size % 4 == 1;
    const intptr_t offset = from_file ? static_cast<intptr_t>((size / 4) % 5) * 37 : 0;
    std::string path;
    const char* buf = reinterpret_cast<const char*>(data);
    intptr_t len = static_cast<intptr_t>(size);
    uint32_t flag = SPI_INPUT_MEMORY;
    if (from_file) {
        path = ProcessTempDir::Path() + "/picture";
        std::vector<uint8_t> file(static_cast<size_t>(offset), 0xA5);
        file.insert(file.end(), data, data + size);
        if (!WriteWholeFile(path, file)) Fail("writing the picture's file", __FILE__, __LINE__);
        buf = path.c_str();
        len = offset;
        flag = SPI_INPUT_FILE;
    }

    SpiPictureInfo info{};
    const int32_t described = GetPictureInfo(buf, len, flag, &info);
    if (info.info_text) std::free(info.info_text);
    if (described != SPI_SUCCESS) {
        FUZZ_CHECK(described > SPI_SUCCESS && described <= SPI_INTERNAL_ERROR);
        return;
    }
    FUZZ_CHECK(info.width > 0 && info.height > 0);
    // A picture the plug-in describes lies in a file it says it reads.
    FUZZ_CHECK(supported);
    if (uint64_t(info.width) * uint64_t(info.height) > max_pixels) return;

    PluginProgress progress;
    if (size % 5 == 0) progress.stop_after = 1 + static_cast<int32_t>(size % 3);
    void* info_block = nullptr;
    void* bits_block = nullptr;
    const int32_t decoded =
        GetPicture(buf, len, flag, &info_block, &bits_block, OnPluginProgress, reinterpret_cast<intptr_t>(&progress));
    FUZZ_CHECK(decoded == SPI_SUCCESS || decoded == SPI_BROKEN_DATA || decoded == SPI_NO_MEMORY ||
               decoded == SPI_ABORTED);
    if (decoded != SPI_SUCCESS) {
        FUZZ_CHECK(info_block == nullptr && bits_block == nullptr);
        return;
    }
    FUZZ_CHECK(info_block != nullptr && bits_block != nullptr);
    const auto* header = static_cast<const uint8_t*>(info_block);
    SpiBitmapInfoHeader fields;
    std::memcpy(&fields, header, sizeof fields);
    FUZZ_CHECK(fields.biSize >= 40);
    FUZZ_CHECK(fields.biWidth == info.width);
    FUZZ_CHECK(fields.biHeight == info.height || fields.biHeight == -info.height);
    const size_t row_bytes = ((size_t(fields.biWidth) * fields.biBitCount + 31) / 32) * 4;
    const size_t rows = static_cast<size_t>(info.height);
    const auto bitmap = inputs::DibToDisplayBitmap(header, InfoBlockBytes(header),
                                                   static_cast<const uint8_t*>(bits_block), row_bytes * rows);
    std::free(info_block);
    std::free(bits_block);
    // What the plug-in hands over, the host always takes.
    FUZZ_CHECK(bitmap.has_value());
    FUZZ_CHECK(int64_t(bitmap->width) == info.width && int64_t(bitmap->height) == info.height);
}

}  // namespace fuzzsupport
