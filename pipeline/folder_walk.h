#pragma once
// File-name patterns of the folder walk.

namespace pipeline {

// The names a folder walk takes for JPEG files.
inline constexpr const char* kJpegPattern = "*.jpg;*.jpe;*.jpeg;*.JPG;*.JPE;*.JPEG";

}  // namespace pipeline
