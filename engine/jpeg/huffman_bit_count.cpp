/*
 * Counts the Huffman symbols a sequential scan would emit for each 8x8 block, and sums the bits
 * those symbols cost under a given table, without producing any coded output. CountBlockSymbols
 * finds a block's non-zero coefficients in zigzag order through a bitmask built row by row from a
 * lookup table. It then turns the gaps between them into run/size AC symbols, and CodedBits later
 * prices those counts for each table.
 */
#include "engine/jpeg/huffman_bit_count.h"

#include <bit>
#include <cstdio>

#include <jpegint.h>  // jpeg_natural_order

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

constexpr int kMaxAcBits = 10;  // 8-bit samples
constexpr int kMaxDcBits = 11;

// Magnitude bits of a value: -5 gives 5, which is three bits; 0 gives none.
int ValueBits(int value) { return std::bit_width(static_cast<unsigned>(value < 0 ? -value : value)); }

// For each row of a block and each pattern of non-zero values in it, the zigzag positions of
// those values as bits.
struct ZigzagBits {
    uint64_t of_row[DCTSIZE][256];
    ZigzagBits() {
        int zigzag_of[DCTSIZE2];
        // Inverts libjpeg's zigzag-to-natural table, so that each natural position knows its
        // zigzag index.
        for (int k = 0; k < DCTSIZE2; ++k) zigzag_of[jpeg_natural_order[k]] = k;
        for (int row = 0; row < DCTSIZE; ++row) {
            for (int pattern = 0; pattern < 256; ++pattern) {
                uint64_t bits = 0;
                for (int column = 0; column < DCTSIZE; ++column) {
                    if (pattern & (1 << column)) bits |= uint64_t{1} << zigzag_of[row * DCTSIZE + column];
                }
                of_row[row][pattern] = bits;
            }
        }
    }
};

uint64_t NonZeroInZigzag(const JCOEF* block) {
    static const ZigzagBits zigzag;
    uint64_t bits = 0;
    for (int row = 0; row < DCTSIZE; ++row) {
#if defined(__SSE2__)
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + row * DCTSIZE));
        const __m128i zero = _mm_cmpeq_epi16(values, _mm_setzero_si128());
        // Lanes equal to zero become 0xFF after packing; inverting the byte mask and keeping the
        // low eight bits leaves one set bit per non-zero column.
        const int pattern = ~_mm_movemask_epi8(_mm_packs_epi16(zero, zero)) & 0xFF;
#else
        int pattern = 0;
        for (int column = 0; column < DCTSIZE; ++column) pattern |= (block[row * DCTSIZE + column] != 0) << column;
#endif
        bits |= zigzag.of_row[row][pattern];
    }
    return bits;
}

}  // namespace

void CountBlockSymbols(const JCOEF* block, int* last_dc, long* dc_counts, long* ac_counts, bool* representable) {
    const int dc_bits = ValueBits(block[0] - *last_dc);
    *last_dc = block[0];
    if (dc_bits > kMaxDcBits) {
        *representable = false;
        return;
    }
    ++dc_counts[dc_bits];
    // Only the non-zero coefficients are visited, in zigzag order; the gaps are the runs.
    uint64_t nonzero = NonZeroInZigzag(block) & ~uint64_t{1};
    int previous = 0;
    while (nonzero != 0) {
        const int k = std::countr_zero(nonzero);
        nonzero &= nonzero - 1;
        int run = k - previous - 1;
        previous = k;
        // Example: a next non-zero value at zigzag 20 after the DC gives a run of 19, so one 0xF0
        // symbol and a remaining run of 3; a value of 5 then counts symbol 0x33.
        for (; run > 15; run -= 16) ++ac_counts[0xF0];  // sixteen zeros
        const int bits = ValueBits(block[jpeg_natural_order[k]]);
        if (bits > kMaxAcBits) {
            *representable = false;
            return;
        }
        ++ac_counts[(run << 4) + bits];
    }
    if (previous < DCTSIZE2 - 1) ++ac_counts[0];  // end of block
}

int64_t CodedBits(const JHUFF_TBL& table, const long* counts, bool dc) {
    int length[256] = {};
    // Rebuilds each symbol's code length from the table's per-length counts and its huffval order.
    for (int bits = 1, next = 0; bits <= 16; ++bits) {
        for (int i = 0; i < table.bits[bits]; ++i) length[table.huffval[next++]] = bits;
    }
    int64_t total = 0;
    for (int symbol = 0; symbol < 256; ++symbol) {
        if (counts[symbol] == 0) continue;
        if (length[symbol] == 0) return -1;
        const int value_bits = dc ? symbol : symbol & 15;
        total += static_cast<int64_t>(counts[symbol]) * (length[symbol] + value_bits);
    }
    return total;
}

}  // namespace engine
