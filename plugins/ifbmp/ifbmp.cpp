// ifbmp.spi: the import plug-in for Windows and OS/2 bitmap files ("*.bmp", "*.dib").
// It delivers every picture as 24 bits per pixel, or 8 with a table of greys for a grey one,
// bottom row first, with the file's density.

#include "plugins/common/plugin_support.h"
#include "plugins/ifbmp/bmp_reader.h"
#include "inputs/susie/spi.h"

namespace {

// Entry 0 is the plug-in API string and entry 1 the description. After them, each file pattern is
// followed by its name, and GetPluginInfo hands these out by index.
const char* const kInfo[] = {
    "00IN",
    "ifbmp: Windows/OS2 bitmap reader for Tessavo",
    "*.bmp",
    "BMP files",
    "*.dib",
    "DIB files",
};

}  // namespace

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
    // A negative or too large index answers 0, meaning there is no such entry. Negatives are
    // refused before the cast, so -1 cannot wrap into a huge index.
    if (infono < 0 || static_cast<size_t>(infono) >= sizeof(kInfo) / sizeof(kInfo[0])) return 0;
    return spi::AnswerInfo(kInfo[infono], buf, buflen);
}

SPI_EXPORT int32_t IsSupported(const char* /*filename*/, const void* head2048) {
    // The file is judged by its first bytes alone; the name is ignored.
    return ifbmp::LooksLikeBmp(static_cast<const uint8_t*>(head2048), SPI_HEAD_BYTES) ? 1 : 0;
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info) {
    if (!info) return SPI_INTERNAL_ERROR;
    return spi::WithInput(buf, len, flag, [info](const spi::Input& input) -> int32_t {
        ifbmp::BmpLayout layout;
        // Only the headers and the colour table are read here; the pixels are not decoded.
        const int32_t parsed = ifbmp::ReadLayout(input.data, input.size, layout);
        if (parsed != SPI_SUCCESS) return parsed;
        // The depth reported is the file's own, not the 24 or 8 bits that GetPicture delivers.
        spi::FillPictureInfo(layout.width, layout.height, layout.bits_per_pixel, layout.x_pixels_per_metre,
                             layout.y_pixels_per_metre, *info);
        return SPI_SUCCESS;
    });
}

SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, void** info_block, void** bits_block,
                              SpiProgress progress, intptr_t user) {
    if (!info_block || !bits_block) return SPI_INTERNAL_ERROR;
    return spi::WithInput(buf, len, flag, [&](const spi::Input& input) -> int32_t {
        ifbmp::BmpLayout layout;
        const int32_t parsed = ifbmp::ReadLayout(input.data, input.size, layout);
        if (parsed != SPI_SUCCESS) return parsed;
        spi::Picture24 picture;
        const int32_t decoded = ifbmp::DecodePixels(input.data, input.size, layout, picture, progress, user);
        // The caller's two blocks are written only on success.
        if (decoded == SPI_SUCCESS) picture.HandOver(info_block, bits_block);
        return decoded;
    });
}
