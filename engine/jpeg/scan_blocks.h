#pragma once
// The blocks of a scan in coding order, as libjpeg's coefficient controllers hand them to the
// entropy coder: MCU by MCU, quantised one row of MCUs at a time, with the padding blocks that
// fill the MCUs at the right and bottom edges made on the fly (no AC, the DC of the block
// before them).

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "engine/jpeg/block_quantizer.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/jpeg/vector_unit.h"

namespace engine {

struct ScanLayout {
    int count = 0;  // components in the scan
    int component[MAX_COMPS_IN_SCAN] = {};
    uint32_t mcus_per_row = 0;
    int mcu_width[MAX_COMPS_IN_SCAN] = {};
    int mcu_height[MAX_COMPS_IN_SCAN] = {};
    int last_col_width[MAX_COMPS_IN_SCAN] = {};
    int last_row_height[MAX_COMPS_IN_SCAN] = {};
    int blocks_in_mcu = 0;
    int membership[C_MAX_BLOCKS_IN_MCU] = {};  // scan position of each block of an MCU
};

// Lays out a scan of the given components as libjpeg does; false when an interleaved MCU would
// have more blocks than libjpeg allows.
bool LayOutScan(const PictureGeometry& geometry, const int* components, int count, ScanLayout* layout);

// The quantised blocks of one row of MCUs per component, made on first use. A stream of many
// scans (progressive) quantises each row again in each scan: that costs less than keeping the
// whole quantised picture for every trial, in memory and, as measured, in time. Plain data: the
// trial owns the buffers, and libjpeg errors may jump over the frames that use it.
struct QuantizedRows {
    const TransformedPicture* picture;
    const BlockQuantizer* quantizer[3];
    JBLOCK* blocks[3];  // v_samp rows of width_in_blocks blocks: one row of MCUs
    int64_t held[3];    // the row of MCUs held (-1 for none)
    VectorUnit unit;
};

JBLOCKROW QuantizedRow(QuantizedRows* rows, int component, uint32_t imcu_row);

// Calls visit(JBLOCKROW* mcu) for every MCU of one row of MCUs of the scan. `padding` has
// C_MAX_BLOCKS_IN_MCU blocks whose AC coefficients are zero.
template <typename Visit>
void VisitMcus(const ScanLayout& scan, QuantizedRows* rows, uint32_t imcu_row, JBLOCK* padding, Visit&& visit) {
    const PictureGeometry& geometry = rows->picture->Geometry();
    const bool last_imcu_row = imcu_row + 1 == geometry.imcu_rows;
    JBLOCKROW first[MAX_COMPS_IN_SCAN];
    for (int s = 0; s < scan.count; ++s) first[s] = QuantizedRow(rows, scan.component[s], imcu_row);
    JBLOCKROW mcu[C_MAX_BLOCKS_IN_MCU];

    if (scan.count == 1) {  // one block per MCU, only real blocks
        const ComponentGeometry& component = geometry.component[scan.component[0]];
        const int block_rows = last_imcu_row ? scan.last_row_height[0] : component.v_samp;
        for (int y = 0; y < block_rows; ++y) {
            for (uint32_t x = 0; x < component.width_in_blocks; ++x) {
                mcu[0] = first[0] + static_cast<size_t>(y) * component.width_in_blocks + x;
                visit(mcu);
            }
        }
        return;
    }
    for (uint32_t m = 0; m < scan.mcus_per_row; ++m) {
        int n = 0;
        for (int s = 0; s < scan.count; ++s) {
            const uint32_t width = geometry.component[scan.component[s]].width_in_blocks;
            const int real_columns = m + 1 < scan.mcus_per_row ? scan.mcu_width[s] : scan.last_col_width[s];
            const uint32_t first_column = m * static_cast<uint32_t>(scan.mcu_width[s]);
            for (int y = 0; y < scan.mcu_height[s]; ++y) {
                const int real = !last_imcu_row || y < scan.last_row_height[s] ? real_columns : 0;
                for (int x = 0; x < real; ++x) mcu[n++] = first[s] + static_cast<size_t>(y) * width + first_column + x;
                for (int x = real; x < scan.mcu_width[s]; ++x, ++n) {
                    padding[n][0] = mcu[n - 1][0][0];
                    mcu[n] = padding + n;
                }
            }
        }
        visit(mcu);
    }
}

}  // namespace engine
