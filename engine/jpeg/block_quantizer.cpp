#include "engine/jpeg/block_quantizer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

constexpr int kWordBits = static_cast<int>(sizeof(LibraryDctElement)) * 8;

// The AAN scale factors of libjpeg's fast integer DCT, scaled by 2^14.
constexpr int16_t kFastScales[DCTSIZE2] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725, 17855, 12299, 6270,
    21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722, 25172, 22654, 19266, 15137, 10426, 5315,
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,
    8867,  12299, 11585, 10426, 8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247};

// cos(k*pi/16) * sqrt(2), 1 for k = 0: the float DCT's output scale per row and column.
constexpr double kFloatScales[DCTSIZE] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                          1.0, 0.785694958, 0.541196100, 0.275899379};

// The integer divisor of a step, truncated to 16 bits as libjpeg passes it on.
uint16_t IntegerDivisor(J_DCT_METHOD method, UINT16 step, int index) {
    if (method == JDCT_IFAST) {
        // Rounded product with the scale, descaled by 11 bits (14 of the scale less 3).
        const long product = static_cast<long>(step) * kFastScales[index];
        return static_cast<uint16_t>((product + (1L << 10)) >> 11);
    }
    return static_cast<uint16_t>(step << 3);  // the slow DCT's results are 8 times too large
}

}  // namespace

bool BlockQuantizer::Prepare(J_DCT_METHOD method, const UINT16* steps, FloatRounding rounding) {
    rounding_ = rounding;
    if (method == JDCT_FLOAT) {
        for (int row = 0, i = 0; row < DCTSIZE; ++row) {
            for (int column = 0; column < DCTSIZE; ++column, ++i) {
                float_divisor_[i] = static_cast<float>(
                    1.0 / (static_cast<double>(steps[i]) * kFloatScales[row] * kFloatScales[column] * 8.0));
            }
        }
        return true;
    }
    const Wide word_mask = static_cast<Wide>((Wide{1} << (kWordBits - 1)) * 2 - 1);
    lanes_ = kWordBits == 16;
    for (int i = 0; i < DCTSIZE2; ++i) {
        const uint16_t divisor = IntegerDivisor(method, steps[i], i);
        if (divisor == 0) return false;
        if (divisor == 1) {  // the identity, which libjpeg keeps exact with these values
            reciprocal_[i] = 1;
            correction_[i] = 0;
            shift_[i] = 0;
            lanes_ = false;
            continue;
        }
        // A reciprocal with as many significant bits as the word, rounded to nearest; the
        // correction adds the rounding half of the divisor and makes up for a reciprocal
        // rounded down.
        int shift = kWordBits + std::bit_width(divisor) - 1;
        const uint64_t power = uint64_t{1} << shift;
        uint64_t reciprocal = power / divisor;
        const uint64_t remainder = power % divisor;
        uint64_t correction = divisor / 2;
        if (remainder == 0) {  // a power of two: keep the reciprocal within the word
            reciprocal >>= 1;
            --shift;
        } else if (remainder <= divisor / 2u) {
            ++correction;
        } else {
            ++reciprocal;
        }
        reciprocal_[i] = static_cast<Wide>(reciprocal) & word_mask;
        correction_[i] = static_cast<Wide>(correction) & word_mask;
        shift_[i] = shift;
        if (shift <= 16) {
            lanes_ = false;
        } else if (lanes_) {
            // The high half of the product, then the rest of the shift as a second high half.
            lane_reciprocal_[i] = static_cast<uint16_t>(reciprocal_[i]);
            lane_correction_[i] = static_cast<uint16_t>(correction_[i]);
            lane_scale_[i] = static_cast<uint16_t>(1u << (32 - shift));
        }
    }
    return true;
}

void BlockQuantizer::Quantize(const int16_t* raw, JCOEF* out) const {
#if defined(__SSE2__)
    if (lanes_) {
        for (int i = 0; i < DCTSIZE2; i += 8) {
            const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
            const __m128i sign = _mm_srai_epi16(value, 15);
            __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
            magnitude = _mm_add_epi16(magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(&lane_correction_[i])));
            magnitude = _mm_mulhi_epu16(magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(&lane_reciprocal_[i])));
            magnitude = _mm_mulhi_epu16(magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(&lane_scale_[i])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi16(_mm_xor_si128(magnitude, sign), sign));
        }
        return;
    }
#endif
    QuantizePortably(raw, out);
}

void BlockQuantizer::QuantizePortably(const int16_t* raw, JCOEF* out) const {
    for (int i = 0; i < DCTSIZE2; ++i) {
        const int value = raw[i];
        const Wide magnitude = static_cast<Wide>(value < 0 ? -value : value);
        const Wide product = static_cast<Wide>((magnitude + correction_[i]) * reciprocal_[i]) >> shift_[i];
        const LibraryDctElement quotient = static_cast<LibraryDctElement>(product);
        out[i] = static_cast<JCOEF>(value < 0 ? -quotient : quotient);
    }
}

#if defined(__SSE2__)
namespace {

// The lanes' division on AVX2: two rows of a block at a time.
__attribute__((target("avx2"))) void QuantizeBlocksAvx2(const int16_t* raw, JCOEF* out, size_t count,
                                                        const BlockQuantizer::Lanes& lanes) {
    __m256i correction[4], reciprocal[4], scale[4];
    for (int i = 0; i < 4; ++i) {
        correction[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.correction + 16 * i));
        reciprocal[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.reciprocal + 16 * i));
        scale[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.scale + 16 * i));
    }
    for (size_t block = 0; block < count; ++block, raw += DCTSIZE2, out += DCTSIZE2) {
        for (int i = 0; i < 4; ++i) {
            const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + 16 * i));
            const __m256i sign = _mm256_srai_epi16(value, 15);
            __m256i magnitude = _mm256_add_epi16(_mm256_abs_epi16(value), correction[i]);
            magnitude = _mm256_mulhi_epu16(_mm256_mulhi_epu16(magnitude, reciprocal[i]), scale[i]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * i),
                                _mm256_sub_epi16(_mm256_xor_si256(magnitude, sign), sign));
        }
    }
}

}  // namespace
#endif

BlockQuantizer::Lanes BlockQuantizer::InLanes() const {
    if (!lanes_) return {nullptr, nullptr, nullptr};
    return {lane_correction_.data(), lane_reciprocal_.data(), lane_scale_.data()};
}

void BlockQuantizer::QuantizeBlocks(const int16_t* raw, JCOEF* out, size_t count, VectorUnit unit) const {
#if defined(__SSE2__)
    if (lanes_ && unit == VectorUnit::Avx2) return QuantizeBlocksAvx2(raw, out, count, InLanes());
#endif
    if (unit == VectorUnit::Portable) {
        for (size_t block = 0; block < count; ++block) QuantizePortably(raw + block * DCTSIZE2, out + block * DCTSIZE2);
        return;
    }
    for (size_t block = 0; block < count; ++block) Quantize(raw + block * DCTSIZE2, out + block * DCTSIZE2);
}

void BlockQuantizer::Quantize(const float* raw, JCOEF* out) const {
    if (rounding_ == FloatRounding::NearestEven) {
#if defined(__SSE2__)
        // The library's own instructions: multiply, convert in the current rounding mode, pack
        // with saturation.
        for (int i = 0; i < DCTSIZE2; i += 8) {
            const __m128 low = _mm_mul_ps(_mm_loadu_ps(raw + i), _mm_loadu_ps(&float_divisor_[i]));
            const __m128 high = _mm_mul_ps(_mm_loadu_ps(raw + i + 4), _mm_loadu_ps(&float_divisor_[i + 4]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packs_epi32(_mm_cvtps_epi32(low), _mm_cvtps_epi32(high)));
        }
        return;
#endif
        for (int i = 0; i < DCTSIZE2; ++i) {
            // Rounded in the current rounding mode, as the SIMD conversion does, then saturated
            // to 16 bits as its packing does.
            const long rounded = std::lrint(raw[i] * float_divisor_[i]);
            out[i] = static_cast<JCOEF>(std::clamp<long>(rounded, -32768, 32767));
        }
    } else {
        for (int i = 0; i < DCTSIZE2; ++i) {
            const float product = raw[i] * float_divisor_[i];
            out[i] = static_cast<JCOEF>(static_cast<int>(product + 16384.5f) - 16384);
        }
    }
}

}  // namespace engine
