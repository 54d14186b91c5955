/*
 * Computes the forward DCT of 8x8 sample blocks without quantising. It uses libjpeg's exported C
 * routines or, for the slow integer method, SSE2 and AVX2 copies of that routine's arithmetic.
 * Each vector routine loads centred rows and transposes them so that a register holds one sample
 * position across eight lines. It then runs a 1-D pass, transposes back and runs the second pass.
 * IntegerBlockDcts splits a row of blocks between the AVX2 pair routine and the single-block paths
 * according to the vector unit.
 */
#include "engine/jpeg/raw_dct.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Exported by libjpeg but declared only in its private headers.
extern "C" {
// Each routine transforms 64 row-major values in place, in the library's own workspace type;
// callers centre the samples first.
void jpeg_fdct_islow(engine::LibraryDctElement* data);
void jpeg_fdct_ifast(engine::LibraryDctElement* data);
void jpeg_fdct_float(float* data);
}

namespace engine {
namespace {

#if defined(__SSE2__)
// The slow integer DCT of libjpeg's jfdctint.c in eight 16-bit lanes, computed as libjpeg-turbo's
// SSE2 routine computes it: the rotations as pairs of products summed in 32 bits (pmaddwd), the
// same constants (13 fraction bits) and the same rounding shifts. For 8-bit samples no sum leaves
// 16 bits, so the results are those of the C routine.
constexpr int kConstBits = 13;
// Extra fraction bits kept between the passes: the first pass leaves its outputs scaled up by 2^2,
// and the second pass divides that back out.
constexpr int kPass1Bits = 2;
constexpr short kF0298 = 2446, kF0390 = 3196, kF0541 = 4433, kF0765 = 6270, kF0899 = 7373, kF1175 = 9633,
                kF1501 = 12299, kF1847 = 15137, kF1961 = 16069, kF2053 = 16819, kF2562 = 20995, kF3072 = 25172;

// Lanes alternate first, second. Once a and b are interleaved, each 32-bit madd lane therefore
// multiplies one value of a by first and the matching value of b by second.
inline __m128i Pair(short first, short second) {
    return _mm_set_epi16(second, first, second, first, second, first, second, first);
}

struct Rotation {
    __m128i low;
    __m128i high;
};

// a * first + b * second per lane, in 32 bits.
inline Rotation Rotate(__m128i a, __m128i b, __m128i constants) {
    // unpacklo interleaves lanes 0-3 of a and b and unpackhi interleaves lanes 4-7. So low holds
    // the four 32-bit results of lanes 0-3 and high those of lanes 4-7.
    return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), constants), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), constants)};
}

template <int kShift>
inline __m128i Descale(__m128i low, __m128i high) {
    // Adds half of 2^kShift, shifts arithmetically and packs both halves back into eight 16-bit
    // lanes in order, with saturation. For kShift 11 and a sum of 3000: (3000 + 1024) >> 11 = 1.
    const __m128i round = _mm_set1_epi32(1 << (kShift - 1));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, round), kShift),
                           _mm_srai_epi32(_mm_add_epi32(high, round), kShift));
}

// Three rounds of interleaving, at 16, 32 and 64 bits, form an 8x8 transpose of 16-bit values:
// afterwards lane j of v[i] holds what lane i of v[j] held.
inline void Transpose(__m128i v[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// One pass of the 1-D DCT over d[0..7] (each a vector of eight independent lines).
template <bool kFirstPass>
inline void Pass(__m128i d[8]) {
    // A shift of 11 in the first pass leaves the rotated outputs scaled by 2^2, like d[0] and
    // d[4]. A shift of 15 in the second pass removes that scale along with the 13 fraction bits.
    constexpr int kShift = kFirstPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    // Butterfly: sums of mirrored inputs feed the even outputs and differences feed the odd ones.
    const __m128i tmp0 = _mm_add_epi16(d[0], d[7]), tmp7 = _mm_sub_epi16(d[0], d[7]);
    const __m128i tmp1 = _mm_add_epi16(d[1], d[6]), tmp6 = _mm_sub_epi16(d[1], d[6]);
    const __m128i tmp2 = _mm_add_epi16(d[2], d[5]), tmp5 = _mm_sub_epi16(d[2], d[5]);
    const __m128i tmp3 = _mm_add_epi16(d[3], d[4]), tmp4 = _mm_sub_epi16(d[3], d[4]);

    const __m128i tmp10 = _mm_add_epi16(tmp0, tmp3), tmp13 = _mm_sub_epi16(tmp0, tmp3);
    const __m128i tmp11 = _mm_add_epi16(tmp1, tmp2), tmp12 = _mm_sub_epi16(tmp1, tmp2);
    if constexpr (kFirstPass) {
        // Outputs 0 and 4 need no multiply; the shift gives them the same 2^2 scale that the
        // rotations leave.
        d[0] = _mm_slli_epi16(_mm_add_epi16(tmp10, tmp11), kPass1Bits);
        d[4] = _mm_slli_epi16(_mm_sub_epi16(tmp10, tmp11), kPass1Bits);
    } else {
        // Rounds to nearest while removing the first pass's 2^2 scale: (tmp10 + tmp11 + 2) >> 2.
        const __m128i round = _mm_set1_epi16(1 << (kPass1Bits - 1));
        d[0] = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(tmp10, tmp11), round), kPass1Bits);
        d[4] = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(tmp10, tmp11), round), kPass1Bits);
    }
    // Outputs 2 and 6 both rotate the pair (tmp13, tmp12). Each pair of constants folds the
    // product that both outputs share into its two multipliers, so one madd gives each result.
    const Rotation data2 = Rotate(tmp13, tmp12, Pair(kF0541 + kF0765, kF0541));
    const Rotation data6 = Rotate(tmp13, tmp12, Pair(kF0541, kF0541 - kF1847));
    d[2] = Descale<kShift>(data2.low, data2.high);
    d[6] = Descale<kShift>(data6.low, data6.high);

    // Odd part: z3 and z4 are rotated once into r3 and r4, and each of these is shared by two
    // outputs. Each tmp pair gets its own rotation.
    const __m128i z3 = _mm_add_epi16(tmp4, tmp6), z4 = _mm_add_epi16(tmp5, tmp7);
    const Rotation r3 = Rotate(z3, z4, Pair(kF1175 - kF1961, kF1175));
    const Rotation r4 = Rotate(z3, z4, Pair(kF1175, kF1175 - kF0390));
    const Rotation r47 = Rotate(tmp4, tmp7, Pair(kF0298 - kF0899, -kF0899));
    const Rotation r74 = Rotate(tmp4, tmp7, Pair(-kF0899, kF1501 - kF0899));
    const Rotation r56 = Rotate(tmp5, tmp6, Pair(kF2053 - kF2562, -kF2562));
    const Rotation r65 = Rotate(tmp5, tmp6, Pair(-kF2562, kF3072 - kF2562));
    // Each odd output adds its own pair rotation to a shared one in 32 bits and descales only the
    // total, so it is rounded once.
    d[7] = Descale<kShift>(_mm_add_epi32(r47.low, r3.low), _mm_add_epi32(r47.high, r3.high));
    d[1] = Descale<kShift>(_mm_add_epi32(r74.low, r4.low), _mm_add_epi32(r74.high, r4.high));
    d[5] = Descale<kShift>(_mm_add_epi32(r56.low, r4.low), _mm_add_epi32(r56.high, r4.high));
    d[3] = Descale<kShift>(_mm_add_epi32(r65.low, r3.low), _mm_add_epi32(r65.high, r3.high));
}

void SlowIntegerDctSse2(const JSAMPROW* rows, JDIMENSION column, int16_t out[DCTSIZE2]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i centre = _mm_set1_epi16(CENTERJSAMPLE);
    __m128i v[8];
    for (int y = 0; y < DCTSIZE; ++y) {
        const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[y] + column));
        // Widens the samples to 16 bits, then subtracts the centre: with 8-bit samples a sample of
        // 200 becomes 72.
        v[y] = _mm_sub_epi16(_mm_unpacklo_epi8(samples, zero), centre);
    }
    Transpose(v);  // v[x]: sample x of every row
    Pass<true>(v);  // v[u]: frequency u of every row
    Transpose(v);  // v[y]: row y's frequencies
    Pass<false>(v);  // v[v]: frequency v of every column u
    // out[k * 8 + u] holds vertical frequency k and horizontal frequency u, the same layout that
    // the library's routines leave in their workspace.
    for (int k = 0; k < DCTSIZE; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * DCTSIZE), v[k]);
}

__attribute__((target("avx2"), always_inline)) inline __m256i PairWide(short first, short second) {
    return _mm256_set_epi16(second, first, second, first, second, first, second, first, second, first, second, first, second, first, second, first);
}

struct RotationWide {
    __m256i low;
    __m256i high;
};

// a * first + b * second per lane, in 32 bits.
__attribute__((target("avx2"), always_inline)) inline RotationWide RotateWide(__m256i a, __m256i b, __m256i constants) {
    // AVX2 unpacks work within each 128-bit half. So low holds lanes 0-3 of each half and high
    // holds lanes 4-7, and DescaleWide's pack, also done per half, restores the order.
    return {_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), constants), _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), constants)};
}

template <int kShift>
__attribute__((target("avx2"), always_inline)) inline __m256i DescaleWide(__m256i low, __m256i high) {
    const __m256i round = _mm256_set1_epi32(1 << (kShift - 1));
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, round), kShift),
                           _mm256_srai_epi32(_mm256_add_epi32(high, round), kShift));
}

// Transposes each 128-bit half on its own, one 8x8 block per half; no value moves between the
// halves.
__attribute__((target("avx2"), always_inline)) inline void TransposeWide(__m256i v[8]) {
    const __m256i a0 = _mm256_unpacklo_epi16(v[0], v[1]), a1 = _mm256_unpackhi_epi16(v[0], v[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(v[2], v[3]), a3 = _mm256_unpackhi_epi16(v[2], v[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(v[4], v[5]), a5 = _mm256_unpackhi_epi16(v[4], v[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(v[6], v[7]), a7 = _mm256_unpackhi_epi16(v[6], v[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    v[0] = _mm256_unpacklo_epi64(b0, b4);
    v[1] = _mm256_unpackhi_epi64(b0, b4);
    v[2] = _mm256_unpacklo_epi64(b1, b5);
    v[3] = _mm256_unpackhi_epi64(b1, b5);
    v[4] = _mm256_unpacklo_epi64(b2, b6);
    v[5] = _mm256_unpackhi_epi64(b2, b6);
    v[6] = _mm256_unpacklo_epi64(b3, b7);
    v[7] = _mm256_unpackhi_epi64(b3, b7);
}

// One pass of the 1-D DCT over d[0..7] (each a vector of eight independent lines).
template <bool kFirstPass>
__attribute__((target("avx2"), always_inline)) inline void PassWide(__m256i d[8]) {
    constexpr int kShift = kFirstPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    const __m256i tmp0 = _mm256_add_epi16(d[0], d[7]), tmp7 = _mm256_sub_epi16(d[0], d[7]);
    const __m256i tmp1 = _mm256_add_epi16(d[1], d[6]), tmp6 = _mm256_sub_epi16(d[1], d[6]);
    const __m256i tmp2 = _mm256_add_epi16(d[2], d[5]), tmp5 = _mm256_sub_epi16(d[2], d[5]);
    const __m256i tmp3 = _mm256_add_epi16(d[3], d[4]), tmp4 = _mm256_sub_epi16(d[3], d[4]);

    const __m256i tmp10 = _mm256_add_epi16(tmp0, tmp3), tmp13 = _mm256_sub_epi16(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi16(tmp1, tmp2), tmp12 = _mm256_sub_epi16(tmp1, tmp2);
    if constexpr (kFirstPass) {
        d[0] = _mm256_slli_epi16(_mm256_add_epi16(tmp10, tmp11), kPass1Bits);
        d[4] = _mm256_slli_epi16(_mm256_sub_epi16(tmp10, tmp11), kPass1Bits);
    } else {
        const __m256i round = _mm256_set1_epi16(1 << (kPass1Bits - 1));
        d[0] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(tmp10, tmp11), round), kPass1Bits);
        d[4] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(tmp10, tmp11), round), kPass1Bits);
    }
    const RotationWide data2 = RotateWide(tmp13, tmp12, PairWide(kF0541 + kF0765, kF0541));
    const RotationWide data6 = RotateWide(tmp13, tmp12, PairWide(kF0541, kF0541 - kF1847));
    d[2] = DescaleWide<kShift>(data2.low, data2.high);
    d[6] = DescaleWide<kShift>(data6.low, data6.high);

    const __m256i z3 = _mm256_add_epi16(tmp4, tmp6), z4 = _mm256_add_epi16(tmp5, tmp7);
    const RotationWide r3 = RotateWide(z3, z4, PairWide(kF1175 - kF1961, kF1175));
    const RotationWide r4 = RotateWide(z3, z4, PairWide(kF1175, kF1175 - kF0390));
    const RotationWide r47 = RotateWide(tmp4, tmp7, PairWide(kF0298 - kF0899, -kF0899));
    const RotationWide r74 = RotateWide(tmp4, tmp7, PairWide(-kF0899, kF1501 - kF0899));
    const RotationWide r56 = RotateWide(tmp5, tmp6, PairWide(kF2053 - kF2562, -kF2562));
    const RotationWide r65 = RotateWide(tmp5, tmp6, PairWide(-kF2562, kF3072 - kF2562));
    d[7] = DescaleWide<kShift>(_mm256_add_epi32(r47.low, r3.low), _mm256_add_epi32(r47.high, r3.high));
    d[1] = DescaleWide<kShift>(_mm256_add_epi32(r74.low, r4.low), _mm256_add_epi32(r74.high, r4.high));
    d[5] = DescaleWide<kShift>(_mm256_add_epi32(r56.low, r4.low), _mm256_add_epi32(r56.high, r4.high));
    d[3] = DescaleWide<kShift>(_mm256_add_epi32(r65.low, r3.low), _mm256_add_epi32(r65.high, r3.high));
}


// Two blocks side by side in the two halves of 256-bit registers, computed as above: every
// instruction works within each half, so each half is the SSE2 routine's.
__attribute__((target("avx2"))) void SlowIntegerDctPairAvx2(const JSAMPROW* rows, JDIMENSION column, int16_t* out) {
    const __m256i centre = _mm256_set1_epi16(CENTERJSAMPLE);
    __m256i v[8];
    for (int y = 0; y < DCTSIZE; ++y) {
        // Reads sixteen bytes per row: samples column to column + 7 for the first block and the
        // next eight for the second, so each row needs column + 16 readable bytes. cvtepu8 widens
        // the first eight into the low half and the rest into the high half.
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[y] + column));
        v[y] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(samples), centre);
    }
    TransposeWide(v);
    PassWide<true>(v);
    TransposeWide(v);
    PassWide<false>(v);
    for (int k = 0; k < DCTSIZE; ++k) {
        // The low half is the first block, stored at out[0..63], and the high half is the second,
        // at out[64..127], so out must hold 128 values.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * DCTSIZE), _mm256_castsi256_si128(v[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + DCTSIZE2 + k * DCTSIZE), _mm256_extracti128_si256(v[k], 1));
    }
}
#endif

}  // namespace

void IntegerBlockDct(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, int16_t out[DCTSIZE2]) {
#if defined(__SSE2__)
    // Only the slow integer method has a vector routine; every other method goes to the library.
    if (method == JDCT_ISLOW) return SlowIntegerDctSse2(rows, column, out);
#endif
    LibraryIntegerBlockDct(method, rows, column, out);
}

void IntegerBlockDcts(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, uint32_t count, int16_t* out,
                      VectorUnit unit) {
    // Both loops share this counter, and the AVX2 loop leaves it at the first block not yet done.
    // With count 5, blocks 0-1 and 2-3 go through AVX2 and block 4 through the single-block loop.
    uint32_t block = 0;
#if defined(__SSE2__)
    if (method == JDCT_ISLOW && unit == VectorUnit::Avx2) {
        for (; block + 2 <= count; block += 2) {
            // Each block starts 8 samples further along the rows and 64 coefficients further into
            // out. The size_t cast keeps the output offset from wrapping in 32 bits.
            SlowIntegerDctPairAvx2(rows, column + block * DCTSIZE, out + static_cast<size_t>(block) * DCTSIZE2);
        }
    }
#endif
    for (; block < count; ++block) {
        // The portable unit always takes the library's C routine. Any other unit goes through
        // IntegerBlockDct, which uses SSE2 for the slow method where it is compiled in.
        if (unit == VectorUnit::Portable) {
            LibraryIntegerBlockDct(method, rows, column + block * DCTSIZE, out + static_cast<size_t>(block) * DCTSIZE2);
        } else {
            IntegerBlockDct(method, rows, column + block * DCTSIZE, out + static_cast<size_t>(block) * DCTSIZE2);
        }
    }
}

void LibraryIntegerBlockDct(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, int16_t out[DCTSIZE2]) {
    // The library routines transform in place in their own element type, which may be wider than
    // the 16-bit output.
    LibraryDctElement work[DCTSIZE2];
    for (int y = 0; y < DCTSIZE; ++y) {
        const JSAMPLE* samples = rows[y] + column;
        for (int x = 0; x < DCTSIZE; ++x) work[y * DCTSIZE + x] = static_cast<LibraryDctElement>(samples[x] - CENTERJSAMPLE);
    }
    // Any method other than JDCT_IFAST runs the slow integer routine.
    if (method == JDCT_IFAST) {
        jpeg_fdct_ifast(work);
    } else {
        jpeg_fdct_islow(work);
    }
    // Narrows each coefficient to 16 bits, the range the results stay within for 8-bit samples.
    for (int i = 0; i < DCTSIZE2; ++i) out[i] = static_cast<int16_t>(work[i]);
}

// Centres the samples straight into out and lets the library's float routine transform them there,
// so out also serves as the workspace.
void FloatBlockDct(const JSAMPROW* rows, JDIMENSION column, float out[DCTSIZE2]) {
    for (int y = 0; y < DCTSIZE; ++y) {
        const JSAMPLE* samples = rows[y] + column;
        for (int x = 0; x < DCTSIZE; ++x) out[y * DCTSIZE + x] = static_cast<float>(samples[x] - CENTERJSAMPLE);
    }
    jpeg_fdct_float(out);
}

}  // namespace engine
