/*
 * Checks the long-path helpers and TargetBytes. Adding the prefix leaves a POSIX path alone.
 * Stripping removes only the "\\?\" prefix, leaving UNC, plain and empty paths unchanged.
 */
#include "engine/run_records.h"

#include <gtest/gtest.h>

namespace {

TEST(RunRecords, PathsKeepTheirFormAndDisplayWithoutTheLongPathPrefix) {
    EXPECT_EQ(engine::AddLongPathPrefix("/home/a/b.jpg"), "/home/a/b.jpg");
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"\\\\?\\C:\\photos\\a.jpg", "C:\\photos\\a.jpg"},
        {"\\\\server\\share\\a.jpg", "\\\\server\\share\\a.jpg"},
        {"/home/a/b.jpg", "/home/a/b.jpg"},
        {"クリップボード入力)", "クリップボード入力)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::StripLongPathPrefix(c.stored), c.shown);
}

TEST(RunRecords, TargetBytesWidenBeforeMultiplying) {
    // 3 GB is 3221225472, which overflows a 32-bit int unless widened before multiplying.
    EXPECT_EQ(engine::TargetBytes(3, engine::kUnitGB), 3221225472ull);
    EXPECT_EQ(engine::TargetBytes(4, engine::kUnitGB), 4294967296ull);
    // A unit value of 7 is expected to leave the count unscaled.
    EXPECT_EQ(engine::TargetBytes(3, 7), 3ull);
    EXPECT_EQ(engine::TargetBytes(100, engine::kUnitKB), 102400ull);
    EXPECT_EQ(engine::TargetBytes(5000, engine::kUnitMB), 5000ull * 1048576ull);
}

}  // namespace
