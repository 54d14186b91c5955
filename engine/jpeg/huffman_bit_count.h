#pragma once
// The length of sequential Huffman-coded data counted from its symbols, without coding it:
// the symbol statistics libjpeg gathers for optimised tables, and the bits they take with a
// given table. Byte stuffing is not included: it depends on the coded bytes themselves.

#include <array>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace engine {

struct SymbolCounts {
    // Per table number; 257 entries as libjpeg's table builder expects.
    std::array<std::array<long, 257>, NUM_HUFF_TBLS> dc{};
    std::array<std::array<long, 257>, NUM_HUFF_TBLS> ac{};
    // False once a value needs more bits than libjpeg's Huffman coder accepts; libjpeg must
    // then code the trial itself, to fail as it fails.
    bool representable = true;
};

// Counts one block (natural order) of a sequential scan; `last_dc` is the component's DC
// predictor and is advanced.
void CountBlockSymbols(const JCOEF* block, int* last_dc, long* dc_counts, long* ac_counts, bool* representable);

// Bits of the counted symbols and their appended value bits with `table`; -1 when a counted
// symbol has no code in it.
int64_t CodedBits(const JHUFF_TBL& table, const long* counts, bool dc);

}  // namespace engine
