#include "pipeline/output_file.h"

#include <cstdio>
#include <initializer_list>

namespace pipeline {
namespace {

OutputWrite WriteParts(const std::string& destination, std::initializer_list<std::span<const uint8_t>> parts,
                       const std::optional<platform::FileTimes>& times) {
    platform::ReplacementFile file(destination);
    if (!file.Open()) {
        return file.Refused() == platform::ReplacementFile::Refusal::ReadOnlyDestination ? OutputWrite::ReadOnly
                                                                                          : OutputWrite::Failed;
    }
    for (const std::span<const uint8_t> part : parts) {
        if (!part.empty()) std::fwrite(part.data(), 1, part.size(), file.Stream());  // an empty part may have no data
    }
    if (times) file.KeepTimes(*times);
    return file.Commit() ? OutputWrite::Written : OutputWrite::Failed;
}

}  // namespace

OutputWrite WriteJpegOutput(const std::string& destination, std::span<const uint8_t> exif_segment,
                            std::span<const uint8_t> stream, const std::optional<platform::FileTimes>& times) {
    if (stream.size() < 2) return OutputWrite::Failed;
    // The encoder's stream always starts with its own FF D8; the segment goes right after it.
    return WriteParts(destination, {stream.first(2), exif_segment, stream.subspan(2)}, times);
}

OutputWrite WriteCopyOutput(const std::string& destination, std::span<const uint8_t> bytes,
                            const std::optional<platform::FileTimes>& times) {
    return WriteParts(destination, {bytes}, times);
}

}  // namespace pipeline
