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

// The zigzag positions of each row's pattern of non-zero values, and the natural place of each
// zigzag position.
struct Zigzag {
    uint64_t of_row[DCTSIZE][256];
    uint8_t natural[DCTSIZE2];
    Zigzag() {
        int zigzag_of[DCTSIZE2];
        for (int k = 0; k < DCTSIZE2; ++k) {
            zigzag_of[jpeg_natural_order[k]] = k;
            natural[k] = static_cast<uint8_t>(jpeg_natural_order[k]);
        }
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

const Zigzag& ZigzagTables() {
    static const Zigzag zigzag;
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

// The AC values of a block priced in zigzag order, the gaps between non-zero values being the
// runs; `magnitude` in natural order.
inline int AcBits(uint64_t nonzero, const uint16_t* magnitude, const SymbolCosts& costs, const uint8_t* natural) {
    uint64_t ac = nonzero >> 1;
    int bits = 0;
    int previous = -1;
    while (ac != 0) {
        const int k = std::countr_zero(ac);
        ac &= ac - 1;
        bits += costs.ac[static_cast<size_t>(k - previous - 1) * 32 + static_cast<size_t>(std::bit_width(magnitude[natural[k + 1]]))];
        previous = k;
    }
    if (previous != DCTSIZE2 - 2) bits += costs.end_of_block;
    return bits;
}

inline int DcBits(int value, int* last_dc, const SymbolCosts& costs) {
    const int difference = value - *last_dc;
    *last_dc = value;
    return costs.dc[static_cast<size_t>(std::bit_width(static_cast<unsigned>(std::abs(difference))))];
}

// A quantised block (natural order) priced.
inline int QuantizedBlockBits(const JCOEF* block, const SymbolCosts& costs, int* last_dc, const Zigzag& zigzag) {
    alignas(16) uint16_t magnitude[DCTSIZE2];
    uint64_t nonzero = 0;
    for (int row = 0; row < DCTSIZE; ++row) {
#if defined(__SSE2__)
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + row * DCTSIZE));
        const __m128i sign = _mm_srai_epi16(value, 15);
        _mm_store_si128(reinterpret_cast<__m128i*>(magnitude + row * DCTSIZE),
                        _mm_sub_epi16(_mm_xor_si128(value, sign), sign));
        const __m128i zero = _mm_cmpeq_epi16(value, _mm_setzero_si128());
        const int pattern = ~_mm_movemask_epi8(_mm_packs_epi16(zero, zero)) & 0xFF;
#else
        int pattern = 0;
        for (int column = 0; column < DCTSIZE; ++column) {
            const int value = block[row * DCTSIZE + column];
            magnitude[row * DCTSIZE + column] = static_cast<uint16_t>(value < 0 ? -value : value);
            pattern |= (value != 0) << column;
        }
#endif
        nonzero |= zigzag.of_row[row][pattern];
    }
    return DcBits(block[0], last_dc, costs) + AcBits(nonzero, magnitude, costs, zigzag.natural);
}

// Prices a block of the scan by its component and its place among the component's blocks.
// Any quantiser: each block is quantised into a buffer first.
template <typename Raw>
struct QuantizingPricer {
    const Raw* raw[3];
    const BlockQuantizer* quantizer[3];
    const SymbolCosts* costs[3];
    int* last_dc;
    const Zigzag* zigzag;

    int operator()(int component, size_t block) const {
        JCOEF quantized[DCTSIZE2];
        quantizer[component]->Quantize(raw[component] + block * DCTSIZE2, quantized);
        return QuantizedBlockBits(quantized, *costs[component], &last_dc[component], *zigzag);
    }
};

#if defined(__SSE2__)
// Quantisers in 16-bit lanes: the magnitudes come out of the division straight into the pricing.
struct LanePricer {
    const int16_t* raw[3];
    BlockQuantizer::Lanes lanes[3];
    const SymbolCosts* costs[3];
    int* last_dc;
    const Zigzag* zigzag;
};

// DC's own value back from its magnitude, with the sign of its DCT result, in 16 bits as the
// quantiser gives it to the coder.
inline int SignedDc(const int16_t* raw, const uint16_t* magnitude) {
    return static_cast<int16_t>(raw[0] < 0 ? -magnitude[0] : magnitude[0]);
}

struct Sse2LanePricer : LanePricer {
    int operator()(int component, size_t block) const {
        const int16_t* values = raw[component] + block * DCTSIZE2;
        const BlockQuantizer::Lanes& steps = lanes[component];
        alignas(16) uint16_t magnitude[DCTSIZE2];
        uint64_t nonzero = 0;
        for (int row = 0; row < DCTSIZE; ++row) {
            const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + row * DCTSIZE));
            const __m128i sign = _mm_srai_epi16(value, 15);
            __m128i m = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
            m = _mm_add_epi16(m, _mm_load_si128(reinterpret_cast<const __m128i*>(steps.correction + row * DCTSIZE)));
            m = _mm_mulhi_epu16(m, _mm_load_si128(reinterpret_cast<const __m128i*>(steps.reciprocal + row * DCTSIZE)));
            m = _mm_mulhi_epu16(m, _mm_load_si128(reinterpret_cast<const __m128i*>(steps.scale + row * DCTSIZE)));
            _mm_store_si128(reinterpret_cast<__m128i*>(magnitude + row * DCTSIZE), m);
            const __m128i zero = _mm_cmpeq_epi16(m, _mm_setzero_si128());
            nonzero |= zigzag->of_row[row][~_mm_movemask_epi8(_mm_packs_epi16(zero, zero)) & 0xFF];
        }
        const SymbolCosts& priced = *costs[component];
        return DcBits(SignedDc(values, magnitude), &last_dc[component], priced) +
               AcBits(nonzero, magnitude, priced, zigzag->natural);
    }
};

struct Avx2LanePricer : LanePricer {
    __attribute__((target("avx2"))) int operator()(int component, size_t block) const {
        const int16_t* values = raw[component] + block * DCTSIZE2;
        const BlockQuantizer::Lanes& steps = lanes[component];
        alignas(32) uint16_t magnitude[DCTSIZE2];
        uint64_t nonzero = 0;
        const __m256i zero = _mm256_setzero_si256();
        for (int half = 0; half < 4; ++half) {  // two rows at a time
            const int at = half * 2 * DCTSIZE;
            __m256i m = _mm256_abs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + at)));
            m = _mm256_add_epi16(m, _mm256_load_si256(reinterpret_cast<const __m256i*>(steps.correction + at)));
            m = _mm256_mulhi_epu16(m, _mm256_load_si256(reinterpret_cast<const __m256i*>(steps.reciprocal + at)));
            m = _mm256_mulhi_epu16(m, _mm256_load_si256(reinterpret_cast<const __m256i*>(steps.scale + at)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(magnitude + at), m);
            const __m256i is_zero = _mm256_cmpeq_epi16(m, zero);
            // Packed within each 128-bit half: the first row's bytes at bits 0-7, the second's at 16-23.
            const unsigned pattern = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(is_zero, is_zero)));
            nonzero |= zigzag->of_row[2 * half][pattern & 0xFF] | zigzag->of_row[2 * half + 1][(pattern >> 16) & 0xFF];
        }
        const SymbolCosts& priced = *costs[component];
        return DcBits(SignedDc(values, magnitude), &last_dc[component], priced) +
               AcBits(nonzero, magnitude, priced, zigzag->natural);
    }
};
#endif

// The blocks of one row of MCUs in coding order, so that the DC predictors follow the coder's;
// the padding blocks of the edge MCUs cost a DC difference of zero and an end of block each.
template <typename Pricer>
[[gnu::always_inline]] inline int64_t CountRow(RowBitCounter* counter, uint32_t imcu_row, const Pricer& price) {
    const ScanLayout& scan = counter->scan;
    const PictureGeometry& geometry = counter->picture->Geometry();
    const bool last_imcu_row = imcu_row + 1 == geometry.imcu_rows;
    int64_t bits = 0;
    int seen = 0;  // every block's bits or-ed together: large only when some block was uncountable
    if (scan.count == 1) {
        const int c = scan.component[0];
        const ComponentGeometry& component = geometry.component[c];
        const int block_rows = last_imcu_row ? scan.last_row_height[0] : component.v_samp;
        for (int y = 0; y < block_rows; ++y) {
            const size_t first = (static_cast<size_t>(imcu_row) * component.v_samp + y) * component.width_in_blocks;
            for (uint32_t x = 0; x < component.width_in_blocks; ++x) {
                const int block = price(c, first + x);
                bits += block;
                seen |= block;
            }
        }
        return seen >= SymbolCosts::kUncountable ? -1 : bits;
    }
    int padding[MAX_COMPS_IN_SCAN];
    for (int s = 0; s < scan.count; ++s) {
        const SymbolCosts& costs = *counter->costs[scan.component[s]];
        padding[s] = costs.dc[0] + costs.end_of_block;
        seen |= padding[s];
    }
    for (uint32_t m = 0; m < scan.mcus_per_row; ++m) {
        for (int s = 0; s < scan.count; ++s) {
            const int c = scan.component[s];
            const ComponentGeometry& component = geometry.component[c];
            const int real_columns = m + 1 < scan.mcus_per_row ? scan.mcu_width[s] : scan.last_col_width[s];
            const size_t first_column = static_cast<size_t>(m) * static_cast<size_t>(scan.mcu_width[s]);
            for (int y = 0; y < scan.mcu_height[s]; ++y) {
                const int real = !last_imcu_row || y < scan.last_row_height[s] ? real_columns : 0;
                const size_t first =
                    (static_cast<size_t>(imcu_row) * component.v_samp + y) * component.width_in_blocks + first_column;
                for (int x = 0; x < real; ++x) {
                    const int block = price(c, first + x);
                    bits += block;
                    seen |= block;
                }
                bits += static_cast<int64_t>(scan.mcu_width[s] - real) * padding[s];
            }
        }
    }
    return seen >= SymbolCosts::kUncountable ? -1 : bits;
}

template <typename Raw>
int64_t CountQuantizing(RowBitCounter* counter, uint32_t imcu_row, const Raw* const* raw) {
    QuantizingPricer<Raw> pricer{};
    for (int c = 0; c < counter->picture->Geometry().components; ++c) {
        pricer.raw[c] = raw[c];
        pricer.quantizer[c] = counter->quantizer[c];
        pricer.costs[c] = counter->costs[c];
    }
    pricer.last_dc = counter->last_dc;
    pricer.zigzag = &ZigzagTables();
    return CountRow(counter, imcu_row, pricer);
}

#if defined(__SSE2__)
template <typename Pricer>
bool SetUpLanes(RowBitCounter& counter, Pricer* pricer) {
    const TransformedPicture& picture = *counter.picture;
    for (int c = 0; c < picture.Geometry().components; ++c) {
        pricer->raw[c] = picture.IntegerBlocks(c);
        pricer->lanes[c] = counter.quantizer[c]->InLanes();
        if (pricer->lanes[c].correction == nullptr) return false;
        pricer->costs[c] = counter.costs[c];
    }
    pricer->last_dc = counter.last_dc;
    pricer->zigzag = &ZigzagTables();
    return true;
}

int64_t CountSse2(RowBitCounter* counter, uint32_t imcu_row, const Sse2LanePricer& pricer) {
    return CountRow(counter, imcu_row, pricer);
}

__attribute__((target("avx2"), flatten)) int64_t CountAvx2(RowBitCounter* counter, uint32_t imcu_row,
                                                            const Avx2LanePricer& pricer) {
    return CountRow(counter, imcu_row, pricer);
}
#endif

}  // namespace

void PriceSymbols(const JHUFF_TBL& dc, const JHUFF_TBL& ac, SymbolCosts* costs) {
    const std::array<int, 256> dc_length = CodeLengths(dc);
    const std::array<int, 256> ac_length = CodeLengths(ac);
    costs->dc.fill(SymbolCosts::kUncountable);
    for (int size = 0; size <= kMaxDcBits; ++size) costs->dc[static_cast<size_t>(size)] = Price(dc_length[static_cast<size_t>(size)], size);
    costs->ac.fill(SymbolCosts::kUncountable);
    const int sixteen_zeros = ac_length[0xF0];
    for (int run = 0; run < DCTSIZE2 - 1; ++run) {
        const int long_runs = run / 16;
        for (int size = 1; size <= kMaxAcBits; ++size) {
            const int length = ac_length[static_cast<size_t>(((run % 16) << 4) + size)];
            uint16_t price = Price(length, size);
            if (long_runs > 0) price = sixteen_zeros == 0 ? SymbolCosts::kUncountable : static_cast<uint16_t>(price + long_runs * sixteen_zeros);
            costs->ac[static_cast<size_t>(run) * 32 + static_cast<size_t>(size)] = price;
        }
    }
    costs->end_of_block = Price(ac_length[0], 0);
}

int64_t CountRowOfMcus(RowBitCounter* counter, uint32_t imcu_row) {
    const TransformedPicture& picture = *counter->picture;
    if (picture.DctMethod() == JDCT_FLOAT) {
        const float* raw[3] = {};
        for (int c = 0; c < picture.Geometry().components; ++c) raw[c] = picture.FloatBlocks(c);
        return CountQuantizing(counter, imcu_row, raw);
    }
#if defined(__SSE2__)
    if (counter->unit == VectorUnit::Avx2) {
        Avx2LanePricer pricer{};
        if (SetUpLanes(*counter, &pricer)) return CountAvx2(counter, imcu_row, pricer);
    } else if (counter->unit == VectorUnit::Sse2) {
        Sse2LanePricer pricer{};
        if (SetUpLanes(*counter, &pricer)) return CountSse2(counter, imcu_row, pricer);
    }
#endif
    const int16_t* raw[3] = {};
    for (int c = 0; c < picture.Geometry().components; ++c) raw[c] = picture.IntegerBlocks(c);
    return CountQuantizing(counter, imcu_row, raw);
}

}  // namespace engine
