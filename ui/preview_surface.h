#pragma once
// Where the preview is painted: the 260 x 220 canvas of the main window's preview frame, which
// keeps what was painted into it until it is painted over. The desktop program implements it
// with Qt; the tests record the calls.

#include <cstdint>

#include "platform/bitmap.h"

namespace ui {

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class PreviewSurface {
public:
    virtual ~PreviewSurface() = default;

    // Draws the `source` part of `picture` stretched into `destination` (which may reach outside
    // the canvas; what falls outside is cut off), smoothing as a halftone stretch does. Pictures
    // of 16 bits are 5-5-5 words, of 24 bits blue, green, red, of 32 bits blue, green, red and a
    // fourth byte, of 8 bits grey levels. The fourth byte is an alpha (not premultiplied) to blend
    // with when `alpha` is true (a picture of the platform decoder with transparency), and is
    // ignored otherwise (clipboard and plug-in pictures). False when the drawing could not be done.
    virtual bool StretchDraw(const platform::Bitmap& picture, const Rect& source, const Rect& destination, bool alpha) = 0;
};

}  // namespace ui
