#include "ui/preview_bitmaps.h"

namespace ui {
namespace {

struct Colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr Colour kGrey{kBackgroundRed, kBackgroundGreen, kBackgroundBlue};
constexpr Colour kOutline{133, 96, 8};
constexpr Colour kBack{230, 178, 34};
constexpr Colour kFront{255, 214, 72};
constexpr Colour kHighlight{255, 238, 160};
constexpr Colour kShadow{160, 156, 150};

// A canvas addressed top row first, stored bottom row first as every bitmap is.
class Canvas {
public:
    Canvas(uint32_t width, uint32_t height) {
        bitmap_.width = width;
        bitmap_.height = height;
        bitmap_.bits_per_pixel = 24;
        bitmap_.rows.assign(bitmap_.RowBytes() * height, 0);
        Fill(0, 0, static_cast<int>(width), static_cast<int>(height), kGrey);
    }

    void Set(int x, int y, Colour colour) {
        if (x < 0 || y < 0 || x >= static_cast<int>(bitmap_.width) || y >= static_cast<int>(bitmap_.height)) return;
        const size_t row = bitmap_.height - 1 - static_cast<uint32_t>(y);
        uint8_t* pixel = bitmap_.rows.data() + row * bitmap_.RowBytes() + static_cast<size_t>(x) * 3;
        pixel[0] = colour.blue;
        pixel[1] = colour.green;
        pixel[2] = colour.red;
    }

    // The rectangle from (left, top), right and bottom excluded.
    void Fill(int left, int top, int right, int bottom, Colour colour) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) Set(x, y, colour);
        }
    }

    // A filled rectangle with a one-pixel outline.
    void Box(int left, int top, int right, int bottom, Colour fill, Colour outline) {
        Fill(left, top, right, bottom, outline);
        Fill(left + 1, top + 1, right - 1, bottom - 1, fill);
    }

    platform::Bitmap Take() { return std::move(bitmap_); }

private:
    platform::Bitmap bitmap_;
};

platform::Bitmap MakeBackground() { return Canvas(1, 1).Take(); }

platform::Bitmap MakeFolder() {
    Canvas canvas(kFolderMarkerSize, kFolderMarkerSize);
    // Drop shadow, one pixel right of and below the folder.
    canvas.Fill(7, 14, 45, 42, kShadow);
    // The back of the folder with its tab.
    canvas.Box(5, 8, 21, 14, kBack, kOutline);
    canvas.Set(5, 8, kGrey);
    canvas.Set(20, 8, kGrey);
    canvas.Box(4, 12, 44, 41, kBack, kOutline);
    // The front flap, a little lower, with a light edge along its top.
    canvas.Box(4, 17, 44, 41, kFront, kOutline);
    canvas.Fill(5, 18, 43, 19, kHighlight);
    return canvas.Take();
}

}  // namespace

const platform::Bitmap& BackgroundBitmap() {
    static const platform::Bitmap bitmap = MakeBackground();
    return bitmap;
}

const platform::Bitmap& FolderBitmap() {
    static const platform::Bitmap bitmap = MakeFolder();
    return bitmap;
}

}  // namespace ui
