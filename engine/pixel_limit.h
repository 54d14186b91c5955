#pragma once
// The most pixels a picture from outside may have unless the settings say otherwise: 100 million,
// beyond any camera's (a 100-megapixel sensor gives 11648 x 8736), and small enough that a tiny file
// claiming the largest picture it may cannot take gigabytes and minutes. PixelLimit in the
// settings raises it. Every source checks it before it allocates.

#include <cstdint>

namespace engine {

inline constexpr uint64_t kDefaultPixelLimit = 100'000'000;

}  // namespace engine
