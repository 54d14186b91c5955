// ifbmp.spi: the import plug-in for Windows and OS/2 bitmap files ("*.bmp", "*.dib").
// It delivers every picture as 24 bits per pixel, bottom row first.

#include <cstring>
#include <new>

#include "plugins/common/plugin_support.h"
#include "plugins/ifbmp/bmp_reader.h"
#include "sources/susie/spi.h"

namespace {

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
    if (infono < 0 || static_cast<size_t>(infono) >= sizeof(kInfo) / sizeof(kInfo[0])) return 0;
    return spi::AnswerInfo(kInfo[infono], buf, buflen);
}

SPI_EXPORT int32_t IsSupported(const char* /*filename*/, const void* head2048) {
    return ifbmp::LooksLikeBmp(static_cast<const uint8_t*>(head2048), SPI_HEAD_BYTES) ? 1 : 0;
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info) {
    if (!info) return SPI_INTERNAL_ERROR;
    try {
        spi::Input input;
        const int32_t read = spi::ReadInput(buf, len, flag, input);
        if (read != SPI_SUCCESS) return read;
        ifbmp::BmpLayout layout;
        const int32_t parsed = ifbmp::ReadLayout(input.data, input.size, layout);
        if (parsed != SPI_SUCCESS) return parsed;
        std::memset(info, 0, sizeof(*info));
        info->width = static_cast<int32_t>(layout.width);
        info->height = static_cast<int32_t>(layout.height);
        // Pixels per metre to pixels per inch, rounded; nonsense values give "unknown".
        auto per_inch = [](int32_t per_metre) -> uint16_t {
            if (per_metre <= 0 || per_metre > 2'500'000) return 0;
            return static_cast<uint16_t>((static_cast<int64_t>(per_metre) * 254 + 5000) / 10000);
        };
        info->x_density = per_inch(layout.x_pixels_per_metre);
        info->y_density = per_inch(layout.y_pixels_per_metre);
        info->colour_depth = static_cast<int16_t>(layout.bits_per_pixel);
        return SPI_SUCCESS;
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    }
}

SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, void** info_block, void** bits_block,
                              SpiProgress progress, intptr_t user) {
    if (!info_block || !bits_block) return SPI_INTERNAL_ERROR;
    try {
        spi::Input input;
        const int32_t read = spi::ReadInput(buf, len, flag, input);
        if (read != SPI_SUCCESS) return read;
        ifbmp::BmpLayout layout;
        const int32_t parsed = ifbmp::ReadLayout(input.data, input.size, layout);
        if (parsed != SPI_SUCCESS) return parsed;
        spi::Picture24 picture;
        const int32_t decoded = ifbmp::DecodePixels(input.data, input.size, layout, picture, progress, user);
        if (decoded != SPI_SUCCESS) return decoded;
        picture.HandOver(info_block, bits_block);
        return SPI_SUCCESS;
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    }
}
