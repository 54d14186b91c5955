#pragma once
// What the main window and the command line decide alike before a run: which inputs are JPEG
// files by name, and whether the chosen paths and target allow a run to start.

#include <cstdint>
#include <optional>
#include <string>

namespace pipeline {

// A JPEG file by its last four characters, compared case-sensitively with ".jpg", ".JPG",
// ".jpe", ".JPE", "jpeg" and "JPEG" (so "photo.Jpg" is not one, "myjpeg" is).
bool IsJpegName(const std::string& path);

// The warning that refuses a start, or nothing: in this order, no source, no destination while
// the output does not replace the input, no target size, more than 4 GB.
std::optional<std::string> StartCheckMessage(const std::string& source, const std::string& destination,
                                             bool overwrite, int32_t max_size, int32_t max_size_unit);

// The warning for a folder run whose output is not an existing folder (checked when the output
// does not replace the input).
inline constexpr const char* kInvalidOutputFolderMessage = "出力先に無効なパスが指定されています";

}  // namespace pipeline
