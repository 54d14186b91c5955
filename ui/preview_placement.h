#pragma once
// Where the preview puts a picture of a given size in its 260 x 220 box: unscaled and centred when
// it fits, otherwise shrunk by a percentage taken from one side. Every division truncates toward
// zero. When both sides are too big, the side with the larger excess in pixels (not the larger
// ratio) sets the percentage, and the result is then cut to the box; a nearly square picture can
// therefore be squeezed, and its top or left may lie outside the box (600 x 560 lands at (0, -11)
// in 260 x 220).

#include <cstdint>

#include "ui/preview_surface.h"

namespace ui {

inline constexpr int32_t kPreviewWidth = 260;
inline constexpr int32_t kPreviewHeight = 220;

// The destination rectangle for a picture of width x height pixels (both at least 1).
Rect PlacePreview(uint32_t width, uint32_t height);

}  // namespace ui
