#include "pipeline/output_file.h"

#include <cstdio>

#include "platform/replacement_file.h"

namespace pipeline {

OutputWrite WriteJpegOutput(const std::string& destination, std::span<const uint8_t> exif_segment,
                            std::span<const uint8_t> stream) {
    if (stream.size() < 2) return OutputWrite::Failed;
    platform::ReplacementFile file(destination);
    if (!file.Open()) {
        return file.Refused() == platform::ReplacementFile::Refusal::ReadOnlyDestination ? OutputWrite::ReadOnly
                                                                                          : OutputWrite::Failed;
    }
    std::FILE* out = file.Stream();
    if (exif_segment.empty()) {
        std::fwrite(stream.data(), 1, stream.size(), out);
    } else {
        // The encoder's stream always starts with its own FF D8; the segment goes right after it.
        std::fwrite(stream.data(), 1, 2, out);
        std::fwrite(exif_segment.data(), 1, exif_segment.size(), out);
        std::fwrite(stream.data() + 2, 1, stream.size() - 2, out);
    }
    return file.Commit() ? OutputWrite::Written : OutputWrite::Failed;
}

}  // namespace pipeline
