#pragma once
// The two pictures of the preview that belong to the program itself, drawn here in code so that
// the core needs no resource files: the background and the folder marker. Both are 24 bits per
// pixel, blue, green, red, bottom row first.

#include "platform/bitmap.h"

namespace ui {

// The grey of the preview box and of the folder marker's surroundings.
inline constexpr uint8_t kBackgroundRed = 212;
inline constexpr uint8_t kBackgroundGreen = 208;
inline constexpr uint8_t kBackgroundBlue = 200;

// Bitmap 134: one pixel of the background grey, stretched over the box.
const platform::Bitmap& BackgroundBitmap();
// Bitmap 135: 48 x 48, a yellow folder on the background grey.
const platform::Bitmap& FolderBitmap();

inline constexpr uint32_t kFolderMarkerSize = 48;

}  // namespace ui
