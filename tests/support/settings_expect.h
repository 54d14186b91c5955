/*
 * Compares every field of the two settings records one EXPECT_EQ at a time, so a mismatch names
 * its field and the test goes on to show every other differing field. A field added to a record is
 * not compared until it is listed here.
 */
#pragma once
// Field-by-field comparisons of the settings records, so that a failure names the field.

#include <gtest/gtest.h>

#include "engine/settings.h"

namespace testsupport {

// EXPECT_EQ, unlike ASSERT_EQ, does not return on failure, so a record that differs in three
// fields reports all three in one run.
inline void ExpectSameRecords(const engine::OptionSettings& a, const engine::OptionSettings& b) {
    EXPECT_EQ(a.CompMode, b.CompMode);
    EXPECT_EQ(a.EnableLowestQuality, b.EnableLowestQuality);
    EXPECT_EQ(a.LowestQuality, b.LowestQuality);
    EXPECT_EQ(a.MaxSize, b.MaxSize);
    EXPECT_EQ(a.MaxSizeUnit, b.MaxSizeUnit);
    EXPECT_EQ(a.GrayScale, b.GrayScale);
    EXPECT_EQ(a.SearchSubFolder, b.SearchSubFolder);
    EXPECT_EQ(a.SaveExif, b.SaveExif);
    EXPECT_EQ(a.BitFillMethod, b.BitFillMethod);
    EXPECT_EQ(a.FindOptimizeQuality, b.FindOptimizeQuality);
    EXPECT_EQ(a.FindOptimizeQualityInterval, b.FindOptimizeQualityInterval);
    EXPECT_EQ(a.ToolTip, b.ToolTip);
    EXPECT_EQ(a.OverWrite, b.OverWrite);
    EXPECT_EQ(a.AutoCloseStatusDialog, b.AutoCloseStatusDialog);
    EXPECT_EQ(a.PixelLimit, b.PixelLimit);
    EXPECT_EQ(a.ShrinkToFit, b.ShrinkToFit);
    EXPECT_EQ(a.ShrinkQuality, b.ShrinkQuality);
}

inline void ExpectSameRecords(const engine::AdvOptionSettings& a, const engine::AdvOptionSettings& b) {
    EXPECT_EQ(a.DCTMethod, b.DCTMethod);
    EXPECT_EQ(a.SmoothingLevel, b.SmoothingLevel);
    EXPECT_EQ(a.CustomQuantizerTable, b.CustomQuantizerTable);
    EXPECT_EQ(a.QuantizerTableType, b.QuantizerTableType);
    // Each table is compared whole with its type's own ==, so a single differing entry fails the
    // whole field without saying which entry.
    EXPECT_EQ(a.QuantizerTableY, b.QuantizerTableY);
    EXPECT_EQ(a.QuantizerTableCbCr, b.QuantizerTableCbCr);
    EXPECT_EQ(a.ForceBaseline, b.ForceBaseline);
    EXPECT_EQ(a.DownsamplingY, b.DownsamplingY);
    EXPECT_EQ(a.DownsamplingCb, b.DownsamplingCb);
    EXPECT_EQ(a.DownsamplingCr, b.DownsamplingCr);
    EXPECT_EQ(a.SimdEnabled, b.SimdEnabled);
    EXPECT_EQ(a.NoErrorMessage, b.NoErrorMessage);
    EXPECT_EQ(a.NotUseSusie, b.NotUseSusie);
    EXPECT_EQ(a.NotSearchRegistry, b.NotSearchRegistry);
}

}  // namespace testsupport
