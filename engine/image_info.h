#pragma once
// The image of a run: its geometry, its output options and the state of its quality search.
// Pixels travel as R, G, B bytes, rows top to bottom, Width * 3 bytes a row with no padding.

#include <cstdint>

#include "engine/atomic_value.h"
#include "platform/window.h"

namespace engine {

struct ImageInfo {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int32_t BitCount = 0;     // bits per pixel of a loaded source picture; the codec ignores it
    int32_t Color = 0;        // non-zero: three components; 0: one grey component
    int32_t Progressive = 0;  // exactly 1: progressive scans
    int32_t Optimize = 0;     // exactly 1: optimised Huffman tables
    int32_t KeepExif = 0;
    int32_t Quality = 0;      // what the next compression hands to libjpeg; may go below 0
    int32_t LowestQuality = 0;
    // The byte limit for the JPEG stream; the status dialog reads it while the job lowers it for
    // a carried Exif block.
    AtomicValue<uint64_t> TargetSize{0};
};

struct OptionSettings;

// The image record at the start of a run: no geometry yet, the output options and the target in
// bytes from the settings, quality 100.
void PrepareImageInfo(ImageInfo& image, const OptionSettings& option);

// The window that owns the codec's message boxes; none shows them without an owner.
struct CodecHandle {
    platform::WindowHandle Owner;
};

}  // namespace engine
