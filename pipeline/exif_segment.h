#pragma once
// A camera JPEG's Exif APP1 segment, carried byte for byte into the output: found in the source's
// bytes, measured, and copied before anything is written (in overwrite mode the output replaces
// the source).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pipeline {

struct ExifLocation {
    bool header_ok = true;  // false when the bytes do not start with the start-of-image marker
    uint64_t offset = 0;    // of the FF of the Exif APP1 marker; 0 when there is none
};

// A walk along the segments from the start-of-image marker, each length checked (at least 2,
// inside the bytes): the first APP1 segment whose payload starts with "Exif\0\0" is the one; the
// start of the scan, the end of the picture or a damaged length ends the search.
ExifLocation FindExifSegment(std::span<const uint8_t> bytes);
// The same on a file; a file that cannot be read has none (and a sound header).
ExifLocation FindExifSegmentInFile(const std::string& path);

// The segment's size: its length field + 2 (the marker), at most 65537.
uint64_t ExifSegmentSize(std::span<const uint8_t> bytes, uint64_t offset);
// The orientation the segment's first picture directory gives (its tag 0x0112), 1 to 8; 1 when the
// segment has none or cannot be read.
int ExifOrientation(std::span<const uint8_t> segment);

// The segment's bytes; what lies beyond the end of the bytes reads as 0.
std::vector<uint8_t> CopyExifSegment(std::span<const uint8_t> bytes, uint64_t offset, uint64_t size);

}  // namespace pipeline
