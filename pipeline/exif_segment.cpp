#include "pipeline/exif_segment.h"

#include <algorithm>
#include <cstring>

#include "platform/file_stream.h"

namespace pipeline {

ExifLocation FindExifSegment(std::span<const uint8_t> bytes) {
    ExifLocation location;
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        location.header_ok = false;
        return location;
    }
    size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at++] != 0xFF) continue;
        if (at >= bytes.size()) break;
        const uint8_t marker = bytes[at++];
        if (marker == 0xDA) break;
        if (marker != 0xE1) continue;  // the byte after an FF is not looked at again
        // Two length bytes, then the identifier.
        if (bytes.size() - at < 6) break;
        if (std::memcmp(bytes.data() + at + 2, "Exif", 4) == 0) location.offset = at - 2;
        break;
    }
    return location;
}

ExifLocation FindExifSegmentInFile(const std::string& path) {
    const auto bytes = platform::ReadWholeFile(path);
    if (!bytes) return {};
    return FindExifSegment(*bytes);
}

uint64_t ExifSegmentSize(std::span<const uint8_t> bytes, uint64_t offset) {
    const auto at = [&](uint64_t index) -> uint64_t { return index < bytes.size() ? bytes[index] : 0; };
    return at(offset + 2) * 256 + at(offset + 3) + 2;
}

std::vector<uint8_t> CopyExifSegment(std::span<const uint8_t> bytes, uint64_t offset, uint64_t size) {
    std::vector<uint8_t> segment(size, 0);
    if (offset < bytes.size()) {
        const uint64_t available = std::min<uint64_t>(size, bytes.size() - offset);
        std::memcpy(segment.data(), bytes.data() + offset, available);
    }
    return segment;
}

}  // namespace pipeline
