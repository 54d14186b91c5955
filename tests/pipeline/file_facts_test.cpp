#include "pipeline/file_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// A sparse file of any size, so that gigabytes cost nothing.
std::string SizedFile(const TempDir& dir, uint64_t size) {
    // Appended, not "f" + std::to_string(size): GCC 12 at -O3 warns falsely (-Wrestrict) there.
    const std::string path = dir / std::string("f").append(std::to_string(size));
    testsupport::WriteText(path, "");
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
}

TEST(FileFacts, FormatSizeUsesTheLargestUnitReached) {
    TempDir dir;
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {{0, "0 Byte"},           {1023, "1023 Byte"},       {1024, "1 KB"},
                 {1048575, "1023 KB"},     {1048576, "1 MB"},        {1073741824, "1 GB"},
                 {5 * 1073741824ull + 1, "5 GB"}};
    for (const auto& c : cases) EXPECT_EQ(pipeline::FormatFileSize(SizedFile(dir, c.size)), c.text);
}

TEST(FileFacts, FoldersAndMissingPaths) {
    TempDir dir;
    mkdir((dir / "old.jpg").c_str(), 0755);
    EXPECT_TRUE(pipeline::IsDirectory(dir / "old.jpg"));
    EXPECT_EQ(pipeline::QueryFileSize(dir / "old.jpg"), 0u);
    EXPECT_FALSE(pipeline::IsDirectory(dir / "missing"));
    EXPECT_EQ(pipeline::QueryFileSize(dir / "missing"), 0u);
    EXPECT_FALSE(pipeline::IsDirectory(SizedFile(dir, 10)));
}

TEST(FileFacts, AlreadyBelowComparesExactBytesAndShowsUnits) {
    const std::string path = "/photos/a.jpg";
    const auto message = [&](const char* size, const char* limit) {
        return "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " + path +
               "\n画像ファイルサイズ\t: " + size + "\n上限サイズ\t: " + limit;
    };
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 1023, 1023, 0), message("1023 Byte", "1023 Byte"));
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 1023, 1022, 0), "");
    // The file's size in the target's unit, with the digits it takes to be true (never "0 MB").
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 1023, 1024, 1), message("0.99 KB", "1 KB"));
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 744448, 1ull << 20, 2), message("0.7 MB", "1 MB"));
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 1023, 3ull << 20, 2), message("0.0009 MB", "3 MB"));
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 1023, 5ull << 30, 3), message("0.0000009 GB", "5 GB"));
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 2048, 5000, 1), message("2 KB", "4.88 KB"));
    EXPECT_EQ(pipeline::AlreadyBelowMessage(path, 1023, 5000, 4), "");
}

TEST(FileFacts, SizesInAUnitAreCutNeverRounded) {
    const struct {
        uint64_t bytes;
        int32_t unit;
        const char* text;
    } cases[] = {{0, 1, "0 KB"},        {1536, 1, "1.5 KB"},          {1535, 1, "1.49 KB"},
                 {1048575, 2, "0.99 MB"}, {3 * 1048576 + 1, 2, "3.0000009 MB"}, {7, 0, "7 Byte"},
                 {5, 9, "5 Byte"}};
    for (const auto& c : cases) EXPECT_EQ(pipeline::FormatInUnit(c.bytes, c.unit), c.text) << c.bytes;
}

}  // namespace
