#pragma once
// Colour profiles made with LittleCMS for the tests, small and with known answers.

#include <array>
#include <cstdint>
#include <vector>

namespace testsupport {

using SrgbColour = std::array<uint8_t, 3>;

// How each ink looks printed alone, at full strength, on white paper.
struct InkLooks {
    SrgbColour cyan;
    SrgbColour magenta;
    SrgbColour yellow;
    SrgbColour black;
};

// A CMYK printing profile (colour space "CMYK", Lab connection space) whose table holds only the
// corners: no ink or full ink of each. Inks printed together multiply their colours, so a patch
// of full inks gives the product of their looks, as sRGB values.
std::vector<uint8_t> CmykProfile(const InkLooks& looks);

}  // namespace testsupport
