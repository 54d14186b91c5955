#pragma once
// The most pixels a picture from outside may have unless the settings say otherwise: 2^28, a
// 16384 x 16384 picture, far beyond any camera's. Every source checks it before it allocates.

#include <cstdint>

namespace engine {

inline constexpr uint64_t kDefaultPixelLimit = uint64_t{1} << 28;

}  // namespace engine
