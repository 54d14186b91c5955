#pragma once
// Which SIMD instruction sets the processor offers, as the codec names them.

namespace platform {

inline constexpr int kSimdMmx = 1;
inline constexpr int kSimd3DNow = 2;
inline constexpr int kSimdSse = 4;
inline constexpr int kSimdSse2 = 8;

// A mask of the bits above; asked of the processor once, then remembered for the process.
int QuerySimdSupport();

}  // namespace platform
