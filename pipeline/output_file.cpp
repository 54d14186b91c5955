/*
 * Writes an output's parts in order into a platform::ReplacementFile, which puts them over the
 * destination only when committed at the end. The JPEG helpers place the carried Exif segment
 * right after the first two bytes of the encoder's stream.
 */
#include "pipeline/output_file.h"

#include <cerrno>
#include <initializer_list>

namespace pipeline {
namespace {

OutputResult WriteParts(const std::string& destination, std::initializer_list<std::span<const uint8_t>> parts,
                        const OutputTerms& terms) {
    platform::ReplacementFile file(destination, {terms.replacing, terms.new_file_only, terms.ways});
    // For both an open and a commit failure, the refusal and error number come from the file; the
    // writes in between return nothing that is checked here.
    if (!file.Open()) return {file.Refused(), file.Error()};
    for (const std::span<const uint8_t> part : parts) file.Write(part);
    // Without times, the new file keeps those of its writing.
    if (terms.times) file.KeepTimes(*terms.times);
    if (!file.Commit()) return {file.Refused(), file.Error()};
    return {};
}

}  // namespace

OutputResult WriteJpegOutput(const std::string& destination, std::span<const uint8_t> exif_segment,
                             std::span<const uint8_t> stream, const OutputTerms& terms) {
    // A stream too short to hold a start-of-image marker is refused with EINVAL before any file is
    // opened.
    if (stream.size() < 2) return {OutputRefusal::WriteFailed, EINVAL};
    // The encoder's stream always starts with its own FF D8; the segment goes right after it.
    return WriteParts(destination, {stream.first(2), exif_segment, stream.subspan(2)}, terms);
}

std::vector<uint8_t> JpegOutputBytes(std::span<const uint8_t> exif_segment, std::span<const uint8_t> stream) {
    std::vector<uint8_t> bytes;
    // Too short a stream gives an empty vector, and an empty segment gives the stream unchanged.
    if (stream.size() < 2) return bytes;
    bytes.reserve(stream.size() + exif_segment.size());
    for (const std::span<const uint8_t> part : {stream.first(2), exif_segment, stream.subspan(2)}) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

OutputResult WriteCopyOutput(const std::string& destination, std::span<const uint8_t> bytes,
                             const OutputTerms& terms) {
    return WriteParts(destination, {bytes}, terms);
}

}  // namespace pipeline
