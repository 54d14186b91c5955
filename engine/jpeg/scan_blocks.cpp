/*
 * Lays out scans as libjpeg does and quantises the DCT results one row of MCUs of one component at
 * a time, for VisitMcus to walk. LayOutScan fills a ScanLayout from the picture geometry: a scan
 * of one component has one block per MCU, while an interleaved scan gives each component h_samp ×
 * v_samp blocks and records the scan position each block belongs to. QuantizedRow remembers, per
 * component, which row its buffer holds and quantises again only when a different row is asked
 * for.
 */
#include "engine/jpeg/scan_blocks.h"

namespace engine {

// The layout is reset first, so nothing from an earlier layout survives into this one.
bool LayOutScan(const PictureGeometry& geometry, const int* components, int count, ScanLayout* layout) {
    *layout = ScanLayout{};
    layout->count = count;
    if (count == 1) {
        const ComponentGeometry& component = geometry.component[components[0]];
        layout->component[0] = components[0];
        layout->mcus_per_row = component.width_in_blocks;
        layout->mcu_width[0] = layout->mcu_height[0] = layout->last_col_width[0] = 1;
        // For a scan of one component, the block rows present in the last row of MCUs.
        const int rest = static_cast<int>(component.height_in_blocks % static_cast<uint32_t>(component.v_samp));
        layout->last_row_height[0] = rest == 0 ? component.v_samp : rest;
        layout->blocks_in_mcu = 1;
        return true;
    }
    const uint32_t mcu_pixels = static_cast<uint32_t>(geometry.max_h_samp) * DCTSIZE;
    // Rounded up from the width in pixels: width 100 with max_h_samp 2 makes 16-pixel MCUs, and 7
    // of them per row.
    layout->mcus_per_row = (geometry.width + mcu_pixels - 1) / mcu_pixels;
    for (int s = 0; s < count; ++s) {
        const ComponentGeometry& component = geometry.component[components[s]];
        layout->component[s] = components[s];
        layout->mcu_width[s] = component.h_samp;
        layout->mcu_height[s] = component.v_samp;
        const int columns = static_cast<int>(component.width_in_blocks % static_cast<uint32_t>(component.h_samp));
        // The real block columns of the last MCU: width_in_blocks 13 with h_samp 2 leaves 1, and
        // VisitMcus pads the other column.
        layout->last_col_width[s] = columns == 0 ? component.h_samp : columns;
        const int rows = static_cast<int>(component.height_in_blocks % static_cast<uint32_t>(component.v_samp));
        layout->last_row_height[s] = rows == 0 ? component.v_samp : rows;
        const int blocks = component.h_samp * component.v_samp;
        // Checked before appending, so membership never gets more than C_MAX_BLOCKS_IN_MCU
        // entries.
        if (layout->blocks_in_mcu + blocks > C_MAX_BLOCKS_IN_MCU) return false;
        for (int b = 0; b < blocks; ++b) layout->membership[layout->blocks_in_mcu++] = s;
    }
    return true;
}

namespace {

void QuantizeRow(const QuantizedRows& rows, int component, uint32_t imcu_row, JBLOCK* out) {
    const TransformedPicture& picture = *rows.picture;
    const ComponentGeometry& geometry = picture.Geometry().component[component];
    const BlockQuantizer& quantizer = *rows.quantizer[component];
    const bool floating = picture.DctMethod() == JDCT_FLOAT;
    for (int y = 0; y < geometry.v_samp; ++y) {
        // Block rows past height_in_blocks belong to the bottom padding and are not quantised.
        const uint32_t block_row = imcu_row * static_cast<uint32_t>(geometry.v_samp) + static_cast<uint32_t>(y);
        if (block_row >= geometry.height_in_blocks) break;
        const size_t first = static_cast<size_t>(block_row) * geometry.width_in_blocks;
        // Buffer row y starts y × width_in_blocks blocks in, the layout VisitMcus indexes.
        JBLOCK* row = out + static_cast<size_t>(y) * geometry.width_in_blocks;
        if (!floating) {
            // Integer results are quantised a whole block row per call with the vector unit; float
            // results go block by block.
            quantizer.QuantizeBlocks(picture.IntegerBlocks(component) + first * DCTSIZE2, row[0],
                                     geometry.width_in_blocks, rows.unit);
            continue;
        }
        for (uint32_t x = 0; x < geometry.width_in_blocks; ++x) {
            quantizer.Quantize(picture.FloatBlocks(component) + (first + x) * DCTSIZE2, row[x]);
        }
    }
}

}  // namespace

JBLOCKROW QuantizedRow(QuantizedRows* rows, int component, uint32_t imcu_row) {
    // held is 64-bit so that -1 marks an empty buffer and never equals a requested row.
    if (rows->held[component] != static_cast<int64_t>(imcu_row)) {
        QuantizeRow(*rows, component, imcu_row, rows->blocks[component]);
        rows->held[component] = imcu_row;
    }
    return rows->blocks[component];
}

}  // namespace engine
