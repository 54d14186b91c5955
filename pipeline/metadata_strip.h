#pragma once
// A JPEG file copied unchanged, without what a camera or an editor wrote about the photo: the
// Exif segment (with the place and time it was taken) and XMP packets are left out; every other
// segment and the scan are copied byte for byte, so the picture is exactly the same. A picture
// whose Exif orientation turns it keeps a tiny Exif segment of that one tag in the old segment's
// place, so that it still shows upright.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pipeline {

// None when the segments before the scan cannot be walked (a damaged file).
std::optional<std::vector<uint8_t>> WithoutExifAndXmp(std::span<const uint8_t> jpeg, int orientation);

// An Exif APP1 segment (marker included) that holds nothing but the orientation tag.
std::vector<uint8_t> OrientationOnlyExifSegment(int orientation);

}  // namespace pipeline
