/*
 * Builds the upright copy pixel by pixel in output order, mapping each output position back to the
 * stored pixel that shows there and copying its bytes.
 */
#include "engine/orientation.h"

#include <cstring>

namespace engine {

bool ChangesPicture(int orientation) { return orientation >= 2 && orientation <= 8; }

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

platform::ByteBuffer Reorient(const uint8_t* samples, uint32_t width, uint32_t height, int components, int orientation) {
    const uint64_t pixel = static_cast<uint64_t>(components);
    // The size is the same whether or not the sides swap.
    platform::ByteBuffer out = platform::TryAllocate(uint64_t{width} * height * pixel);
    if (!out) return out;
    const uint32_t out_width = SwapsSides(orientation) ? height : width;
    const uint32_t out_height = SwapsSides(orientation) ? width : height;
    uint8_t* target = out.get();
    for (uint32_t y = 0; y < out_height; ++y) {
        for (uint32_t x = 0; x < out_width; ++x, target += pixel) {
            // The stored pixel that shows at (x, y) once the picture is upright.
            uint32_t sx = x, sy = y;
            switch (orientation) {
                case 2: sx = width - 1 - x; break;
                case 3: sx = width - 1 - x, sy = height - 1 - y; break;
                case 4: sy = height - 1 - y; break;
                case 5: sx = y, sy = x; break;
                // For example, a stored 4 x 3 picture becomes 3 x 4, and output (0, 0) takes
                // stored (0, 2), its bottom-left pixel.
                case 6: sx = y, sy = height - 1 - x; break;
                case 7: sx = width - 1 - y, sy = height - 1 - x; break;
                case 8: sx = width - 1 - y, sy = x; break;
                // Orientation 1 and any value outside 2 to 8 copy the picture as stored.
                default: break;
            }
            std::memcpy(target, samples + (uint64_t{sy} * width + sx) * pixel, pixel);
        }
    }
    return out;
}

}  // namespace engine
