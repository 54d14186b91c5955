#pragma once
// libjpeg-turbo's quantisation of DCT results, step for step: the integer methods divide with
// the reciprocal, correction and shift that libjpeg derives from each divisor (its C and SIMD
// quantisers agree on these), the float method multiplies by the reciprocal divisor and rounds
// the way the library's quantiser in use rounds.

#include <array>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <type_traits>

#include <jpeglib.h>

#include "engine/jpeg/raw_dct.h"
#include "engine/jpeg/vector_unit.h"

namespace engine {

// How the library's float quantiser turns a product into an integer: its SIMD routine rounds to
// nearest-even, its C routine adds one half and truncates.
enum class FloatRounding { NearestEven, HalfUp };

class BlockQuantizer {
public:
    // Derives the divisors of one table (natural order) for JDCT_ISLOW, JDCT_IFAST or
    // JDCT_FLOAT. False when libjpeg itself cannot use the table with that method: its 16-bit
    // divisor of a step wraps to zero, where the library divides by zero.
    bool Prepare(J_DCT_METHOD method, const UINT16* steps, FloatRounding rounding);

    void Quantize(const int16_t* raw, JCOEF* out) const;
    void Quantize(const float* raw, JCOEF* out) const;
    // `count` blocks, one after the other, on the vector unit given (all give the same values).
    void QuantizeBlocks(const int16_t* raw, JCOEF* out, size_t count, VectorUnit unit) const;

    // The division in 16-bit lanes, when this quantiser uses it: the magnitude of a value plus
    // its correction, the high half of its product with the reciprocal, then the high half of
    // that with the scale. Kernels that quantise as they go use these; null without lanes.
    struct Lanes {
        const uint16_t* correction;
        const uint16_t* reciprocal;
        const uint16_t* scale;
    };
    Lanes InLanes() const;

private:
    void QuantizePortably(const int16_t* raw, JCOEF* out) const;

    using Wide = std::conditional_t<sizeof(LibraryDctElement) == 2, uint32_t, uint64_t>;
    std::array<Wide, DCTSIZE2> reciprocal_{};
    std::array<Wide, DCTSIZE2> correction_{};
    std::array<int, DCTSIZE2> shift_{};
    std::array<float, DCTSIZE2> float_divisor_{};
    FloatRounding rounding_ = FloatRounding::NearestEven;
    // The same division in 16-bit lanes, as libjpeg's SIMD quantiser does it: usable when every
    // divisor needs a shift past the word, which also is when libjpeg uses that quantiser.
    bool lanes_ = false;
    alignas(32) std::array<uint16_t, DCTSIZE2> lane_reciprocal_{};
    alignas(32) std::array<uint16_t, DCTSIZE2> lane_correction_{};
    alignas(32) std::array<uint16_t, DCTSIZE2> lane_scale_{};
};

}  // namespace engine
