#pragma once
// What of a source's own markers goes into its output: the JFIF pixel density (so that a scan
// prints at its size) and a colour profile that is not sRGB (so that the colours stay what they
// were). Every trial writes them, so the sizes measured are those of the file written.

#include <cstdint>
#include <vector>

namespace engine {

struct PictureMarkers {
    bool has_density = false;  // the source had a JFIF density; otherwise libjpeg's 1:1 without unit
    uint8_t density_unit = 0;  // 0 aspect ratio only, 1 dots per inch, 2 dots per centimetre
    uint16_t x_density = 1;
    uint16_t y_density = 1;
    std::vector<uint8_t> icc_profile;  // empty: none is written

    friend bool operator==(const PictureMarkers&, const PictureMarkers&) = default;
};

}  // namespace engine
