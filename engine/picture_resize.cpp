#include "engine/picture_resize.h"

#include <stb_image_resize.h>

#include <algorithm>

namespace engine {

PictureSides SidesForLongSide(uint32_t width, uint32_t height, uint32_t long_side) {
    const bool wide = width >= height;
    const uint64_t longer = wide ? width : height;
    const uint64_t shorter = wide ? height : width;
    const uint32_t scaled =
        static_cast<uint32_t>(std::max<uint64_t>(1, longer == 0 ? 1 : (shorter * long_side + longer / 2) / longer));
    return wide ? PictureSides{long_side, scaled} : PictureSides{scaled, long_side};
}

std::optional<PreparedPicture> ResizePicture(const PreparedPicture& picture, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || picture.width == 0 || picture.height == 0 || !picture.samples) return std::nullopt;
    PreparedPicture smaller;
    smaller.width = width;
    smaller.height = height;
    smaller.components = picture.components;
    smaller.markers = picture.markers;
    smaller.samples = platform::TryAllocate(smaller.RowBytes() * height);
    if (!smaller.samples) return std::nullopt;
    const int done = stbir_resize(picture.samples.get(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                                  static_cast<int>(picture.RowBytes()), smaller.samples.get(), static_cast<int>(width),
                                  static_cast<int>(height), static_cast<int>(smaller.RowBytes()), STBIR_TYPE_UINT8,
                                  picture.components, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                  STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_SRGB, nullptr);
    if (!done) return std::nullopt;
    return smaller;
}

}  // namespace engine
