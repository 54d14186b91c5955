#pragma once
// Writes one output in one pass. The bytes go to a temporary file that replaces the destination
// only once it is complete, so a failure leaves the old file (often the user's original) as it
// was. A file the user made read-only is never replaced.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/replacement_file.h"

namespace pipeline {

enum class OutputWrite {
    Written,
    ReadOnly,  // the destination exists and may not be written (it is left as it is)
    Failed,    // the file could not be written whole (nothing has changed at the destination)
};

// The start-of-image marker, the carried Exif segment (when there is one), then everything the
// encoder wrote after its own start-of-image marker. `times`, when given, are the new file's.
OutputWrite WriteJpegOutput(const std::string& destination, std::span<const uint8_t> exif_segment,
                            std::span<const uint8_t> stream, const std::optional<platform::FileTimes>& times = {});

// A file's bytes as they are.
OutputWrite WriteCopyOutput(const std::string& destination, std::span<const uint8_t> bytes,
                            const std::optional<platform::FileTimes>& times = {});

}  // namespace pipeline
