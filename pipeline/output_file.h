#pragma once
// Writes one output in one pass: the start-of-image marker, the carried Exif segment (when there
// is one), then everything the encoder wrote after its own start-of-image marker. The bytes go to
// a temporary file that replaces the destination only once it is complete, so a failure leaves
// the old file (often the user's original) as it was.

#include <cstdint>
#include <span>
#include <string>

namespace pipeline {

// False when the file could not be written whole (nothing has then changed at the destination).
bool WriteJpegOutput(const std::string& destination, std::span<const uint8_t> exif_segment,
                     std::span<const uint8_t> stream);

}  // namespace pipeline
