#include "engine/jpeg/row_bit_count.h"

#include <bit>
#include <cstdlib>

#include <jpegint.h>  // jpeg_natural_order

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

constexpr int kMaxAcBits = 10;  // 8-bit samples
constexpr int kMaxDcBits = 11;

// A block's non-zero values as a 64-bit pattern in natural order, one byte per row of the
// block (in the order the vector code packs them), turned into zigzag positions byte by byte;
// and the natural place of each zigzag position.
struct Zigzag {
    uint64_t of_byte[DCTSIZE][256];
    uint8_t natural[DCTSIZE2];

    // `rows[i]`: the row of the block whose pattern the pattern's byte i holds.
    explicit Zigzag(const int (&rows)[DCTSIZE]) {
        int zigzag_of[DCTSIZE2];
        for (int k = 0; k < DCTSIZE2; ++k) {
            zigzag_of[jpeg_natural_order[k]] = k;
            natural[k] = static_cast<uint8_t>(jpeg_natural_order[k]);
        }
        for (int byte = 0; byte < DCTSIZE; ++byte) {
            for (int pattern = 0; pattern < 256; ++pattern) {
                uint64_t bits = 0;
                for (int column = 0; column < DCTSIZE; ++column) {
                    if (pattern & (1 << column)) bits |= uint64_t{1} << zigzag_of[rows[byte] * DCTSIZE + column];
                }
                of_byte[byte][pattern] = bits;
            }
        }
    }

    uint64_t Positions(uint64_t pattern) const {
        uint64_t positions = of_byte[0][pattern & 0xFF] | of_byte[1][(pattern >> 8) & 0xFF] |
                             of_byte[2][(pattern >> 16) & 0xFF] | of_byte[3][(pattern >> 24) & 0xFF];
        // The second half of the pattern is often empty: few values survive far from the DC.
        if ((pattern >> 32) != 0) {
            positions |= of_byte[4][(pattern >> 32) & 0xFF] | of_byte[5][(pattern >> 40) & 0xFF] |
                         of_byte[6][(pattern >> 48) & 0xFF] | of_byte[7][pattern >> 56];
        }
        return positions;
    }
};

// Rows in order: the portable and SSE2 code.
const Zigzag& RowOrderZigzag() {
    static const Zigzag zigzag({0, 1, 2, 3, 4, 5, 6, 7});
    return zigzag;
}

// AVX2 packs two registers of two rows each within their 128-bit halves: rows 0, 2, 1, 3.
const Zigzag& PairedZigzag() {
    static const Zigzag zigzag({0, 2, 1, 3, 4, 6, 5, 7});
    return zigzag;
}

// The code lengths of a table by symbol (0: no code).
std::array<int, 256> CodeLengths(const JHUFF_TBL& table) {
    std::array<int, 256> length{};
    for (int bits = 1, next = 0; bits <= 16; ++bits) {
        for (int i = 0; i < table.bits[bits] && next < 256; ++i) length[table.huffval[next++]] = bits;
    }
    return length;
}

uint16_t Price(int code_length, int extra_bits) {
    return code_length == 0 ? SymbolCosts::kUncountable : static_cast<uint16_t>(code_length + extra_bits);
}

// The bit instructions the pricing uses: plain C++ by default, the processor's own where a
// kernel is compiled for them.
struct PortableBits {
    static int TrailingZeros(uint64_t value) { return std::countr_zero(value); }
    static int Width(uint16_t value) { return std::bit_width(value); }
};

#if defined(__SSE2__)
struct ProcessorBits {
    __attribute__((target("bmi,lzcnt"))) static int TrailingZeros(uint64_t value) {
        return static_cast<int>(_tzcnt_u64(value));
    }
    __attribute__((target("bmi,lzcnt"))) static int Width(uint16_t value) {
        return 32 - static_cast<int>(_lzcnt_u32(value));
    }
};
#endif

// The AC values of a block priced in zigzag order, the gaps between non-zero values being the
// runs; `magnitude` in natural order.
template <typename Bits>
[[gnu::always_inline]] inline int AcBits(uint64_t nonzero, const uint16_t* magnitude, const SymbolCosts& costs,
                                         const uint8_t* natural) {
    uint64_t ac = nonzero >> 1;
    int bits = 0;
    int next = 0;  // the zigzag position (less one) after the last non-zero value
    while (ac != 0) {
        const int k = Bits::TrailingZeros(ac);
        ac &= ac - 1;
        const int size = Bits::Width(magnitude[natural[k + 1]]);
        bits += costs.ac[static_cast<size_t>((k - next) * 32 + size)];
        next = k + 1;
    }
    if (next != DCTSIZE2 - 1) bits += costs.end_of_block;
    return bits;
}

// The DC value as the quantiser gives it to the coder: the magnitude with the sign of the DCT
// result, in 16 bits.
inline int16_t SignedDc(int16_t raw, uint16_t magnitude) {
    return static_cast<int16_t>(raw < 0 ? -magnitude : magnitude);
}

// Each kernel prices the AC values of `count` blocks one after the other and keeps each block's
// DC value; it returns the bits and or-s every block's bits into `seen`.
int64_t QuantizedAcBits(const JCOEF* block, const SymbolCosts& costs, int16_t* dc, int* seen) {
    const Zigzag& zigzag = RowOrderZigzag();
    alignas(16) uint16_t magnitude[DCTSIZE2];
    uint64_t pattern = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
        const int value = block[i];
        magnitude[i] = static_cast<uint16_t>(value < 0 ? -value : value);
        pattern |= static_cast<uint64_t>(value != 0) << i;
    }
    *dc = block[0];
    const int bits = AcBits<PortableBits>(zigzag.Positions(pattern), magnitude, costs, zigzag.natural);
    *seen |= bits;
    return bits;
}

template <typename Raw>
int64_t QuantizingAcBits(const Raw* raw, size_t count, const BlockQuantizer& quantizer, const SymbolCosts& costs,
                         int16_t* dc, int* seen) {
    int64_t bits = 0;
    for (size_t b = 0; b < count; ++b) {
        JCOEF quantized[DCTSIZE2];
        quantizer.Quantize(raw + b * DCTSIZE2, quantized);
        bits += QuantizedAcBits(quantized, costs, dc + b, seen);
    }
    return bits;
}

#if defined(__SSE2__)
int64_t Sse2AcBits(const int16_t* raw, size_t count, const BlockQuantizer::Lanes& lanes, const SymbolCosts& costs,
                   int16_t* dc, int* seen) {
    const Zigzag& zigzag = RowOrderZigzag();
    int64_t total = 0;
    int flags = 0;
    alignas(16) uint16_t magnitude[DCTSIZE2];
    for (size_t b = 0; b < count; ++b, raw += DCTSIZE2) {
        uint64_t pattern = 0;
#pragma GCC unroll 4
        for (int row = 0; row < DCTSIZE; row += 2) {
            __m128i m[2];
            for (int i = 0; i < 2; ++i) {
                const int at = (row + i) * DCTSIZE;
                const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + at));
                const __m128i sign = _mm_srai_epi16(value, 15);
                m[i] = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
                m[i] = _mm_add_epi16(m[i], _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.correction + at)));
                m[i] = _mm_mulhi_epu16(m[i], _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.reciprocal + at)));
                m[i] = _mm_mulhi_epu16(m[i], _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.scale + at)));
                _mm_store_si128(reinterpret_cast<__m128i*>(magnitude + at), m[i]);
            }
            const __m128i zero = _mm_setzero_si128();
            const unsigned is_zero = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(m[0], zero), _mm_cmpeq_epi16(m[1], zero))));
            pattern |= static_cast<uint64_t>(~is_zero & 0xFFFF) << (row * DCTSIZE);
        }
        dc[b] = SignedDc(raw[0], magnitude[0]);
        const int bits = (pattern & ~uint64_t{1}) == 0
                             ? costs.end_of_block
                             : AcBits<PortableBits>(zigzag.Positions(pattern), magnitude, costs, zigzag.natural);
        flags |= bits;
        total += bits;
    }
    *seen |= flags;
    return total;
}

__attribute__((target("avx2,bmi,bmi2,lzcnt"))) int64_t Avx2AcBits(const int16_t* raw, size_t count,
                                                                    const BlockQuantizer::Lanes& lanes,
                                                                    const SymbolCosts& costs, int16_t* dc, int* seen) {
    const Zigzag& zigzag = PairedZigzag();
    __m256i correction[4], reciprocal[4];
    for (int i = 0; i < 4; ++i) {
        correction[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.correction + 16 * i));
        reciprocal[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.reciprocal + 16 * i));
    }
    const __m256i zero = _mm256_setzero_si256();
    int64_t total = 0;
    int flags = 0;
    alignas(32) uint16_t magnitude[DCTSIZE2];
    for (size_t b = 0; b < count; ++b, raw += DCTSIZE2) {
        __m256i m[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            m[i] = _mm256_abs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + 16 * i)));
            m[i] = _mm256_mulhi_epu16(_mm256_add_epi16(m[i], correction[i]), reciprocal[i]);
            m[i] = _mm256_mulhi_epu16(m[i], _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.scale + 16 * i)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(magnitude + 16 * i), m[i]);
        }
        // Packed within each 128-bit half: rows 0, 2, 1, 3 from the first pair, 4, 6, 5, 7 from the second.
        const unsigned low = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(m[0], zero), _mm256_cmpeq_epi16(m[1], zero))));
        const unsigned high = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(m[2], zero), _mm256_cmpeq_epi16(m[3], zero))));
        const uint64_t pattern = ~(static_cast<uint64_t>(high) << 32 | low);
        dc[b] = SignedDc(raw[0], magnitude[0]);
        // A block with no AC value left (common in the colour planes) is its end of block alone.
        const int bits = (pattern & ~uint64_t{1}) == 0
                             ? costs.end_of_block
                             : AcBits<ProcessorBits>(zigzag.Positions(pattern), magnitude, costs, zigzag.natural);
        flags |= bits;
        total += bits;
    }
    *seen |= flags;
    return total;
}
#endif

// AC bits of `count` blocks of component `c` from block `first` on, their DC values into `dc`.
int64_t AcBitsOfBlocks(const RowBitCounter& counter, int c, size_t first, size_t count, int16_t* dc, int* seen) {
    const TransformedPicture& picture = *counter.picture;
    const BlockQuantizer& quantizer = *counter.quantizer[c];
    const SymbolCosts& costs = *counter.costs[c];
    if (picture.DctMethod() == JDCT_FLOAT) {
        return QuantizingAcBits(picture.FloatBlocks(c) + first * DCTSIZE2, count, quantizer, costs, dc, seen);
    }
    const int16_t* raw = picture.IntegerBlocks(c) + first * DCTSIZE2;
#if defined(__SSE2__)
    const BlockQuantizer::Lanes lanes = quantizer.InLanes();
    if (lanes.correction != nullptr) {
        if (counter.unit == VectorUnit::Avx2) return Avx2AcBits(raw, count, lanes, costs, dc, seen);
        if (counter.unit == VectorUnit::Sse2) return Sse2AcBits(raw, count, lanes, costs, dc, seen);
    }
#endif
    return QuantizingAcBits(raw, count, quantizer, costs, dc, seen);
}

// Adds a DC difference's price to `bits` and returns it.
[[gnu::always_inline]] inline int DcBits(int value, int* last_dc, const SymbolCosts& costs, int64_t* bits) {
    const int difference = value - *last_dc;
    *last_dc = value;
    const int price = costs.dc[static_cast<size_t>(std::bit_width(static_cast<unsigned>(std::abs(difference))))];
    *bits += price;
    return price;
}

}  // namespace

void PriceSymbols(const JHUFF_TBL& dc, const JHUFF_TBL& ac, SymbolCosts* costs) {
    const std::array<int, 256> dc_length = CodeLengths(dc);
    const std::array<int, 256> ac_length = CodeLengths(ac);
    costs->dc.fill(SymbolCosts::kUncountable);
    for (int size = 0; size <= kMaxDcBits; ++size) {
        costs->dc[static_cast<size_t>(size)] = Price(dc_length[static_cast<size_t>(size)], size);
    }
    costs->ac.fill(SymbolCosts::kUncountable);
    const int sixteen_zeros = ac_length[0xF0];
    for (int run = 0; run < DCTSIZE2 - 1; ++run) {
        const int long_runs = run / 16;
        for (int size = 1; size <= kMaxAcBits; ++size) {
            const int length = ac_length[static_cast<size_t>(((run % 16) << 4) + size)];
            uint16_t price = Price(length, size);
            if (long_runs > 0) {
                price = sixteen_zeros == 0 ? SymbolCosts::kUncountable
                                           : static_cast<uint16_t>(price + long_runs * sixteen_zeros);
            }
            costs->ac[static_cast<size_t>(run) * 32 + static_cast<size_t>(size)] = price;
        }
    }
    costs->end_of_block = Price(ac_length[0], 0);
}

size_t DcValuesNeeded(const PictureGeometry& geometry) {
    size_t values = 0;
    for (int c = 0; c < geometry.components; ++c) {
        const ComponentGeometry& component = geometry.component[static_cast<size_t>(c)];
        values += static_cast<size_t>(component.v_samp) * component.width_in_blocks;
    }
    return values;
}

// The AC values of the row's blocks, component by component and block row by block row (their
// order does not change their bits), then the DC differences in the coder's order: MCU by MCU,
// where the padding blocks of the edge MCUs cost a difference of zero and an end of block each.
int64_t CountRowOfMcus(RowBitCounter* counter, uint32_t imcu_row) {
    const ScanLayout& scan = counter->scan;
    const PictureGeometry& geometry = counter->picture->Geometry();
    const bool last_imcu_row = imcu_row + 1 == geometry.imcu_rows;
    int64_t bits = 0;
    int seen = 0;  // every block's bits or-ed together: large only when some block was uncountable
    int16_t* dc_rows[MAX_COMPS_IN_SCAN];
    int block_rows[MAX_COMPS_IN_SCAN];
    int16_t* room = counter->dc_values;
    for (int s = 0; s < scan.count; ++s) {
        const int c = scan.component[s];
        const ComponentGeometry& component = geometry.component[static_cast<size_t>(c)];
        dc_rows[s] = room;
        room += static_cast<size_t>(component.v_samp) * component.width_in_blocks;
        block_rows[s] = last_imcu_row ? scan.last_row_height[s] : component.v_samp;
        const size_t first = static_cast<size_t>(imcu_row) * component.v_samp * component.width_in_blocks;
        const size_t count = static_cast<size_t>(block_rows[s]) * component.width_in_blocks;
        bits += AcBitsOfBlocks(*counter, c, first, count, dc_rows[s], &seen);
    }

    if (scan.count == 1) {  // one block per MCU, only real blocks, in rows
        const int c = scan.component[0];
        const size_t count = static_cast<size_t>(block_rows[0]) * geometry.component[static_cast<size_t>(c)].width_in_blocks;
        const SymbolCosts& costs = *counter->costs[c];
        int last = counter->last_dc[c];
        for (size_t b = 0; b < count; ++b) seen |= DcBits(dc_rows[0][b], &last, costs, &bits);
        counter->last_dc[c] = last;
        return seen >= SymbolCosts::kUncountable ? -1 : bits;
    }
    // Each component has its own predictor: its blocks are followed in MCU order one component
    // after the other.
    for (int s = 0; s < scan.count; ++s) {
        const int c = scan.component[s];
        const SymbolCosts& costs = *counter->costs[c];
        const size_t width = geometry.component[static_cast<size_t>(c)].width_in_blocks;
        const int mcu_width = scan.mcu_width[s];
        const uint32_t mcus = scan.mcus_per_row;
        int last = counter->last_dc[c];
        int price = 0;
        if (mcu_width == 1 && block_rows[s] == 1 && width == mcus) {
            for (size_t b = 0; b < width; ++b) price |= DcBits(dc_rows[s][b], &last, costs, &bits);
        } else {
            for (uint32_t m = 0; m < mcus; ++m) {
                const int columns = m + 1 < mcus ? mcu_width : scan.last_col_width[s];
                const int16_t* dc = dc_rows[s] + static_cast<size_t>(m) * static_cast<size_t>(mcu_width);
                for (int y = 0; y < block_rows[s]; ++y, dc += width) {
                    for (int x = 0; x < columns; ++x) price |= DcBits(dc[x], &last, costs, &bits);
                }
            }
        }
        counter->last_dc[c] = last;
        const size_t padding = static_cast<size_t>(mcus) * static_cast<size_t>(mcu_width * scan.mcu_height[s]) -
                               width * static_cast<size_t>(block_rows[s]);
        const int padding_price = costs.dc[0] + costs.end_of_block;
        bits += static_cast<int64_t>(padding) * padding_price;
        seen |= price | padding_price;
    }
    return seen >= SymbolCosts::kUncountable ? -1 : bits;
}

}  // namespace engine
