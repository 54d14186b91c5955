// The slow integer DCT's SSE2 and AVX2 routines against the library's C routine, on blocks that
// reach the extremes of 8-bit samples and on random ones.

#include "engine/jpeg/raw_dct.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Names a test block and gives the sample at column x, row y of an 8x8 block; the name appears in
// failure messages.
struct Pattern {
    std::string name;
    std::function<uint8_t(int x, int y)> sample;
};

// Builds eight row pointers `stride` bytes apart and runs either the library's slow integer DCT or
// the engine's own on the block starting at `column`. It returns the 64 coefficients. `samples`
// must hold at least 7 * stride + column + 8 bytes.
std::array<int16_t, DCTSIZE2> Dct(bool library, const std::vector<uint8_t>& samples, int stride, JDIMENSION column) {
    std::array<JSAMPROW, DCTSIZE> rows{};
    // JSAMPROW points to non-const samples, so the const data needs a cast to fill the rows.
    for (int y = 0; y < DCTSIZE; ++y) rows[y] = const_cast<JSAMPROW>(samples.data() + y * stride);
    std::array<int16_t, DCTSIZE2> out{};
    if (library) {
        engine::LibraryIntegerBlockDct(JDCT_ISLOW, rows.data(), column, out.data());
    } else {
        engine::IntegerBlockDct(JDCT_ISLOW, rows.data(), column, out.data());
    }
    return out;
}

TEST(RawDct, SlowIntegerRoutineIsTheLibrarysOwn) {
    const std::vector<Pattern> patterns = {
        {"black", [](int, int) { return uint8_t{0}; }},
        {"white", [](int, int) { return uint8_t{255}; }},
        {"checkerboard", [](int x, int y) { return uint8_t((x + y) % 2 ? 255 : 0); }},
        {"columns", [](int x, int) { return uint8_t(x % 2 ? 255 : 0); }},
        {"rows", [](int, int y) { return uint8_t(y % 2 ? 0 : 255); }},
        {"halves", [](int x, int y) { return uint8_t(x < 4 && y < 4 ? 255 : 0); }},
        {"ramp", [](int x, int y) { return uint8_t(x * 32 + y * 3); }},
        {"cosine signs", [](int x, int y) { return uint8_t(((x * 3 + 1) % 8 < 4) != ((y * 5 + 2) % 8 < 4) ? 255 : 0); }},
    };
    const int stride = 24;
    for (const Pattern& pattern : patterns) {
        // Column 0 is at the start of the row, 5 is offset from it, and 16 is the last block start
        // that fits a 24-byte row (16 + 8 = 24).
        for (JDIMENSION column : {0u, 5u, 16u}) {
            // Samples outside the block are 77, so a read from the wrong columns would show up as
            // differing coefficients.
            std::vector<uint8_t> samples(stride * DCTSIZE, 77);
            for (int y = 0; y < DCTSIZE; ++y) {
                for (int x = 0; x < DCTSIZE; ++x) samples[y * stride + column + x] = pattern.sample(x, y);
            }
            EXPECT_EQ(Dct(false, samples, stride, column), Dct(true, samples, stride, column)) << pattern.name << " at " << column;
        }
    }
    // A fixed seed makes every run test the same blocks.
    std::mt19937 random(7);
    for (int block = 0; block < 20000; ++block) {
        std::vector<uint8_t> samples(stride * DCTSIZE);
        // Some blocks only at the two ends of the range, where the sums are largest.
        const bool ends = block % 3 == 0;
        // About a third of the blocks hold only 0 and 255, the extremes of 8-bit samples.
        for (uint8_t& sample : samples) sample = ends ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
        // block % 17 walks every start from 0 to 16, so some blocks end exactly at the row's last
        // byte.
        const JDIMENSION column = static_cast<JDIMENSION>(block % 17);
        // ASSERT stops at the first mismatch instead of reporting up to 20000.
        ASSERT_EQ(Dct(false, samples, stride, column), Dct(true, samples, stride, column)) << "block " << block;
    }
}

// Rows of blocks at once, on every vector unit (AVX2 takes two blocks at a time), give the
// library's results block by block.
TEST(RawDct, RowsOfBlocksOnEveryUnitAreTheLibrarysOwn) {
    std::mt19937 random(11);
    for (uint32_t blocks : {1u, 2u, 5u, 8u}) {
        // Rows hold `blocks` blocks after 3 leading samples. For 5 blocks the stride is 43, and
        // blocks start at 3, 11, …, 35, the last ending at 43.
        const int stride = static_cast<int>(blocks) * DCTSIZE + 3;
        std::vector<uint8_t> samples(static_cast<size_t>(stride) * DCTSIZE);
        // About a quarter of the samples are forced to 255 to reach the top of the range.
        for (uint8_t& sample : samples) sample = random() % 4 == 0 ? 255 : static_cast<uint8_t>(random());
        std::array<JSAMPROW, DCTSIZE> rows{};
        for (int y = 0; y < DCTSIZE; ++y) rows[y] = samples.data() + y * stride;
        std::vector<int16_t> expected(blocks * DCTSIZE2);
        for (uint32_t b = 0; b < blocks; ++b) {
            // The reference is computed one block at a time, with each block's 64 coefficients
            // stored one after another.
            engine::LibraryIntegerBlockDct(JDCT_ISLOW, rows.data(), 3 + b * DCTSIZE, expected.data() + b * DCTSIZE2);
        }
        for (engine::VectorUnit unit : {engine::VectorUnit::Portable, engine::VectorUnit::Sse2, engine::VectorUnit::Avx2}) {
            // Units this machine cannot run are skipped rather than failed.
            if (!engine::CanRun(unit)) continue;
            std::vector<int16_t> out(blocks * DCTSIZE2);
            engine::IntegerBlockDcts(JDCT_ISLOW, rows.data(), 3, blocks, out.data(), unit);
            EXPECT_EQ(out, expected) << blocks << " blocks, unit " << static_cast<int>(unit);
        }
    }
}

}  // namespace
