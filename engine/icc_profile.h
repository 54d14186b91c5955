#pragma once
// Whether a colour profile is sRGB, judged by its colorants: a profile whose red, green and blue
// colorant tags (rXYZ, gXYZ, bXYZ) each lie within 0.001 of sRGB's is sRGB, whatever else it says.
// Every viewer takes an untagged picture for sRGB, so such a profile need not be carried.

#include <cstdint>
#include <span>

namespace engine {

// False for any profile that is not sRGB by its colorants, and for one whose colorants cannot be
// read (a damaged profile is carried as it came rather than judged).
bool IsSrgbProfile(std::span<const uint8_t> profile);

// Whether a profile can describe pixels of `components` samples: its header names "RGB " for
// three, "GRAY" for one. Any other profile would make a viewer misread every pixel (a CMYK
// profile on R, G, B samples, an RGB profile on grey ones).
bool ProfileFitsComponents(std::span<const uint8_t> profile, int components);

}  // namespace engine
