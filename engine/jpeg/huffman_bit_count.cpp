#include "engine/jpeg/huffman_bit_count.h"

#include <bit>
#include <cstdio>

#include <jpegint.h>  // jpeg_natural_order

namespace engine {
namespace {

constexpr int kMaxAcBits = 10;  // 8-bit samples
constexpr int kMaxDcBits = 11;

int ValueBits(int value) { return std::bit_width(static_cast<unsigned>(value < 0 ? -value : value)); }

}  // namespace

void CountBlockSymbols(const JCOEF* block, int* last_dc, long* dc_counts, long* ac_counts, bool* representable) {
    const int dc_bits = ValueBits(block[0] - *last_dc);
    *last_dc = block[0];
    if (dc_bits > kMaxDcBits) {
        *representable = false;
        return;
    }
    ++dc_counts[dc_bits];
    int run = 0;
    for (int k = 1; k < DCTSIZE2; ++k) {
        const int value = block[jpeg_natural_order[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16) ++ac_counts[0xF0];  // sixteen zeros
        const int bits = ValueBits(value);
        if (bits > kMaxAcBits) {
            *representable = false;
            return;
        }
        ++ac_counts[(run << 4) + bits];
        run = 0;
    }
    if (run > 0) ++ac_counts[0];  // end of block
}

int64_t CodedBits(const JHUFF_TBL& table, const long* counts, bool dc) {
    int length[256] = {};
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
