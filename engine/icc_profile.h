#pragma once
// Whether a colour profile is sRGB, judged by its colorants: a profile whose red, green and blue
// colorant tags (rXYZ, gXYZ, bXYZ) each lie within 0.001 of sRGB's is sRGB, whatever else it says.
// Every viewer takes an untagged picture for sRGB, so such a profile need not be carried.

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// False for any profile that is not sRGB by its colorants, and for one whose colorants cannot be
// read (a damaged profile is carried as it came rather than judged).
bool IsSrgbProfile(std::span<const uint8_t> profile);

// Whether a profile can describe pixels of `components` samples: its header names "RGB " for
// three, "GRAY" for one. Any other profile would make a viewer misread every pixel (a CMYK
// profile on R, G, B samples, an RGB profile on grey ones).
bool ProfileFitsComponents(std::span<const uint8_t> profile, int components);

// A profile that a JPEG file carries in pieces, one an APP2 segment: after the "ICC_PROFILE\0"
// identifier, the piece's sequence number, the count of pieces, then its bytes.
struct AssembledProfile {
    std::vector<uint8_t> bytes;  // empty when there is none, or when its pieces make no whole
    bool incomplete = false;     // pieces were there, but one is missing, twice, or cut short
};
// `pieces`: each segment's data after the identifier. Put together in the order of their sequence
// numbers, whatever order the segments come in. The pieces make a whole when their numbers run on
// from the first (0 or 1; any number for a lone piece) without a gap or a repeat, and none counts
// more pieces than there are; writers that get the count wrong otherwise are forgiven.
AssembledProfile AssembleProfile(const std::vector<std::span<const uint8_t>>& pieces);

}  // namespace engine
