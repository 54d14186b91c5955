/*
 * Copies a JPEG file's segments up to its scan one by one, leaving out Exif and XMP APP1 segments
 * and copying every other segment, then the scan and everything after it, byte for byte. When the
 * orientation is not 1, the first Exif segment is replaced by OrientationOnlyExifSegment's one-tag
 * segment; a file with no Exif segment gets none.
 */
#include "pipeline/metadata_strip.h"

#include <cstring>
#include <string_view>

namespace pipeline {
namespace {

// Each identifier includes its closing zero bytes, which the explicit lengths keep inside the
// views.
constexpr std::string_view kExifId{"Exif\0\0", 6};
constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kExtendedXmpId{"http://ns.adobe.com/xmp/extension/\0", 35};

// A payload shorter than the identifier never matches.
bool PayloadStartsWith(std::span<const uint8_t> payload, std::string_view id) {
    return payload.size() >= id.size() && std::memcmp(payload.data(), id.data(), id.size()) == 0;
}

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

std::vector<uint8_t> OrientationOnlyExifSegment(int orientation) {
    // Big-endian TIFF: header, then one picture directory of one entry (tag 0x0112, SHORT, one
    // value kept in the entry) and no directory after it.
    const uint8_t value = static_cast<uint8_t>(orientation);
    // The bytes are always the same but for the orientation value; only its low byte is written,
    // so the values 1 to 8 come through as they are.
    return {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00, 'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
            0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, value, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

std::optional<std::vector<uint8_t>> WithoutExifAndXmp(std::span<const uint8_t> jpeg, int orientation) {
    // Anything that does not begin with the start-of-image marker is refused.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(jpeg.size());
    Append(out, jpeg.first(2));
    // Orientation 1 needs no tag, so it counts as kept already and every Exif segment is simply
    // dropped.
    bool orientation_kept = orientation == 1;
    size_t at = 2;
    while (true) {
        // Fill bytes before a marker are not copied: they carry nothing.
        if (at >= jpeg.size() || jpeg[at] != 0xFF) return std::nullopt;
        while (at < jpeg.size() && jpeg[at] == 0xFF) ++at;
        if (at >= jpeg.size()) return std::nullopt;
        const uint8_t marker = jpeg[at];
        // Only the last of a run of FF bytes is copied with the marker.
        const size_t segment_start = at - 1;
        if (marker == 0xDA || marker == 0xD9) {
            // The scan and everything after it, as it is.
            Append(out, jpeg.subspan(segment_start));
            return out;
        }
        // TEM and restart markers stand alone, with no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            Append(out, jpeg.subspan(segment_start, 2));
            ++at;
            continue;
        }
        if (jpeg.size() - (at + 1) < 2) return std::nullopt;
        const size_t length = (size_t{jpeg[at + 1]} << 8) | jpeg[at + 2];
        // The length counts its own two bytes. For marker E1 at offset 3 with length 16, the
        // payload is the 14 bytes from offset 6, and the next marker starts at offset 20.
        if (length < 2 || length > jpeg.size() - (at + 1)) return std::nullopt;
        const std::span<const uint8_t> payload = jpeg.subspan(at + 3, length - 2);
        const size_t next = at + 1 + length;
        const bool exif = marker == 0xE1 && PayloadStartsWith(payload, kExifId);
        const bool xmp =
            marker == 0xE1 && (PayloadStartsWith(payload, kXmpId) || PayloadStartsWith(payload, kExtendedXmpId));
        // Only the first Exif segment is replaced; any later one is dropped like an XMP packet.
        if (exif && !orientation_kept) {
            const std::vector<uint8_t> tag = OrientationOnlyExifSegment(orientation);
            Append(out, tag);
            orientation_kept = true;
        } else if (!exif && !xmp) {
            Append(out, jpeg.subspan(segment_start, next - segment_start));
        }
        at = next;
    }
}

}  // namespace pipeline
