/*
 * Computes the preview's destination rectangle in four cases: fits, too tall, too wide or both too
 * big. Each case that shrinks divides by one integer percentage and centres the picture along the
 * side left free.
 */
#include "ui/preview_placement.h"

#include <algorithm>

namespace ui {

Rect PlacePreview(uint32_t width, uint32_t height) {
    // 64-bit throughout: a width of up to 2^32 - 1 times 100 does not fit in 32 bits.
    const int64_t w = width;
    const int64_t h = height;
    const int64_t box_w = kPreviewWidth;
    const int64_t box_h = kPreviewHeight;
    int64_t dw = 0;
    int64_t dh = 0;
    int64_t x = 0;
    int64_t y = 0;
    if (w <= box_w && h <= box_h) {
        dw = w;
        dh = h;
        x = (box_w - w) / 2;
        y = (box_h - h) / 2;
    } else if (w <= box_w) {
        // Here h exceeds 220, so percent is at least 100 and the next division never divides by
        // zero.
        const int64_t percent = (h * 100) / box_h;
        dw = (w * 100) / percent;
        dh = box_h;
        x = (box_w - dw) / 2;
        y = 0;
    } else if (h <= box_h) {
        const int64_t percent = (w * 100) / box_w;
        dw = box_w;
        dh = (h * 100) / percent;
        x = 0;
        y = (box_h - dh) / 2;
    } else {
        // For 600 x 560 both excesses are 340, so percent = 60000 / 260 = 230, giving 260 x 243
        // and y = -23 / 2 = -11.
        const int64_t percent = (w - box_w < h - box_h) ? (h * 100) / box_h : (w * 100) / box_w;
        dw = (w * 100) / percent;
        dh = (h * 100) / percent;
        x = (box_w - dw) / 2;
        y = (box_h - dh) / 2;
    }
    // The offsets keep the values computed before the cut.
    dw = std::min(dw, box_w);
    dh = std::min(dh, box_h);
    return Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(dw),
                          static_cast<int32_t>(dh)};
}

}  // namespace ui
