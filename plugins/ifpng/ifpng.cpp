// ifpng.spi: the import plug-in for PNG files ("*.png"), through libpng. It delivers every
// picture as 24 bits per pixel, bottom row first, transparency composited onto white.

#include <cstring>
#include <new>

#include "plugins/common/plugin_support.h"
#include "plugins/ifpng/png_reader.h"
#include "sources/susie/spi.h"

namespace {

// Same layout as the bitmap plug-in's table: the API string, the description, then each pattern
// followed by its name.
const char* const kInfo[] = {
    "00IN",
    "ifpng: PNG reader for Tessavo (libpng)",
    "*.png",
    "PNG files",
};

}  // namespace

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
    if (infono < 0 || static_cast<size_t>(infono) >= sizeof(kInfo) / sizeof(kInfo[0])) return 0;
    return spi::AnswerInfo(kInfo[infono], buf, buflen);
}

SPI_EXPORT int32_t IsSupported(const char* /*filename*/, const void* head2048) {
    return ifpng::LooksLikePng(static_cast<const uint8_t*>(head2048), SPI_HEAD_BYTES) ? 1 : 0;
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info) {
    if (!info) return SPI_INTERNAL_ERROR;
    // Any std::bad_alloc thrown while reading the input or the facts becomes SPI_NO_MEMORY instead
    // of leaving the exported function.
    try {
        spi::Input input;
        const int32_t read = spi::ReadInput(buf, len, flag, input);
        if (read != SPI_SUCCESS) return read;
        ifpng::PngFacts facts;
        const int32_t parsed = ifpng::ReadFacts(input.data, input.size, facts);
        if (parsed != SPI_SUCCESS) return parsed;
        // Fields this function does not set stay zero.
        std::memset(info, 0, sizeof(*info));
        // Run caps width and height at 1 << 24 through libpng's user limits, so both fit an
        // int32_t.
        info->width = static_cast<int32_t>(facts.width);
        info->height = static_cast<int32_t>(facts.height);
        // Pixels per metre to pixels per inch, rounded to nearest: 3780 gives (3780 * 254 + 5000)
        // / 10000 = 96. Zero, meaning unknown, and values above 2,500,000 (63,500 per inch) give
        // 0, which keeps the result inside uint16_t.
        auto per_inch = [](uint32_t per_metre) -> uint16_t {
            if (per_metre == 0 || per_metre > 2'500'000) return 0;
            return static_cast<uint16_t>((static_cast<uint64_t>(per_metre) * 254 + 5000) / 10000);
        };
        info->x_density = per_inch(facts.x_pixels_per_metre);
        info->y_density = per_inch(facts.y_pixels_per_metre);
        // This is the bit depth times the channels in the file, such as 32 for 8-bit RGBA, not the
        // 24 bits delivered.
        info->colour_depth = static_cast<int16_t>(facts.bits_per_pixel);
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
        spi::Picture24 picture;
        const int32_t decoded = ifpng::Decode(input.data, input.size, picture, progress, user);
        // On failure the caller's blocks are left unwritten.
        if (decoded != SPI_SUCCESS) return decoded;
        picture.HandOver(info_block, bits_block);
        return SPI_SUCCESS;
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    }
}
