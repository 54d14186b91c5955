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
    // Segment by segment along their lengths, so that bytes inside a segment (a comment that
    // happens to hold FF E1 ... "Exif") are never taken for a marker.
    size_t at = 2;
    while (at < bytes.size() && bytes[at] == 0xFF) {
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;  // fill bytes before a marker
        if (at >= bytes.size()) break;
        const uint8_t marker = bytes[at++];
        if (marker == 0xDA || marker == 0xD9) break;                    // the scan, or the end
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
        if (bytes.size() - at < 2) break;
        const size_t length = (size_t{bytes[at]} << 8) | bytes[at + 1];
        if (length < 2 || length > bytes.size() - at) break;
        if (marker == 0xE1 && length >= 2 + 6 && std::memcmp(bytes.data() + at + 2, "Exif\0\0", 6) == 0) {
            location.offset = at - 2;  // the FF right before the marker
            return location;
        }
        at += length;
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

int ExifOrientation(std::span<const uint8_t> segment) {
    // Marker, length and "Exif\0\0" come before the TIFF structure.
    constexpr size_t kTiffStart = 10;
    if (segment.size() < kTiffStart + 8 || std::memcmp(segment.data() + 4, "Exif\0\0", 6) != 0) return 1;
    const std::span<const uint8_t> tiff = segment.subspan(kTiffStart);
    bool big_endian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        big_endian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return 1;
    }
    const auto u16 = [&](size_t at) -> uint32_t {
        return big_endian ? (uint32_t{tiff[at]} << 8) | tiff[at + 1] : (uint32_t{tiff[at + 1]} << 8) | tiff[at];
    };
    const auto u32 = [&](size_t at) -> uint64_t { return big_endian ? (uint64_t{u16(at)} << 16) | u16(at + 2)
                                                                     : (uint64_t{u16(at + 2)} << 16) | u16(at); };
    if (u16(2) != 42) return 1;
    const uint64_t directory = u32(4);
    if (directory > tiff.size() || tiff.size() - directory < 2) return 1;
    const uint64_t count = u16(static_cast<size_t>(directory));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 2 + i * 12;
        if (entry > tiff.size() || tiff.size() - entry < 12) return 1;
        const size_t at = static_cast<size_t>(entry);
        if (u16(at) != 0x0112) continue;
        // A SHORT (type 3) of one value, kept in the entry itself.
        if (u16(at + 2) != 3 || u32(at + 4) != 1) return 1;
        const uint32_t orientation = u16(at + 8);
        return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
    }
    return 1;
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
