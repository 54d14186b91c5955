#pragma once
// The coded bits of a sequential scan counted row of MCUs by row of MCUs straight from the DCT
// results: each block is quantised and its symbols priced with the code lengths of its tables,
// in vector registers where the quantiser allows, and nothing is coded or kept. Summed with the
// headers and the end marker, the bits make the lower bound of the stream's length that
// huffman_bit_count.h describes (only the zero bytes stuffed after 0xFF are missing); rows may
// be counted until that bound reaches a limit, which proves a trial too large without coding it.

#include <array>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "engine/jpeg/block_quantizer.h"
#include "engine/jpeg/scan_blocks.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/jpeg/vector_unit.h"

namespace engine {

// What each symbol of one component's pair of tables costs, code and value bits together.
struct SymbolCosts {
    // A symbol the tables have no code for, or a value too large for the coder: a block that
    // holds one costs at least this, far more than any block can really cost, so it is noticed.
    static constexpr uint16_t kUncountable = 1 << 14;
    // [run * 32 + size]: a value of `size` bits after `run` zeros (0 to 62, the codes for sixteen
    // zeros included).
    std::array<uint16_t, 63 * 32> ac{};
    std::array<uint16_t, 32> dc{};  // a DC difference by its size
    uint16_t end_of_block = 0;
};

// Costs from a component's DC and AC tables (libjpeg's, as the stream will use them).
void PriceSymbols(const JHUFF_TBL& dc, const JHUFF_TBL& ac, SymbolCosts* costs);

// One scan's counting. Plain data: the caller owns everything it points to.
struct RowBitCounter {
    const TransformedPicture* picture;
    ScanLayout scan;
    const BlockQuantizer* quantizer[3];  // by component
    const SymbolCosts* costs[3];         // by component
    int last_dc[3];                      // the DC predictors, 0 at the start of the scan
    VectorUnit unit;
    int16_t* dc_values;  // DcValuesNeeded(picture) values of room, for one row of MCUs' DC values
};

// The room a counter's dc_values needs for a picture.
size_t DcValuesNeeded(const PictureGeometry& geometry);

// The bits of one row of MCUs, counted after the rows before it (the DC predictors carry on);
// -1 when the row holds a block the counting cannot price (see SymbolCosts::kUncountable), so
// that the coder must show what it makes of it.
int64_t CountRowOfMcus(RowBitCounter* counter, uint32_t imcu_row);

}  // namespace engine
