/*
 * Checks CFileCtrl's static file queries. FormatSize writes a file's size in the largest unit it
 * reaches. IsDirectory and QueryFileSize report a folder as a directory of size 0, and a missing
 * path as no directory and size 0. CheckAlreadyBelow builds the message shown when a file is
 * already at or under the byte limit. Files are made sparse with truncate, so cases of several
 * gigabytes take no disk space.
 */
#include "pipeline/file_ctrl.h"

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
    // An empty file is made first because truncate resizes only a file that exists; growing it
    // leaves a hole, not written bytes.
    testsupport::WriteText(path, "");
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
}

TEST(FileCtrl, FormatSizeUsesTheLargestUnitReached) {
    TempDir dir;
    // The count is divided down and cut, not rounded: 1048575 / 1024 = 1023.99 shows as 1023 KB,
    // and 5 GB plus one byte shows as 5 GB.
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {{0, "0 Byte"},           {1023, "1023 Byte"},       {1024, "1 KB"},
                 {1048575, "1023 KB"},     {1048576, "1 MB"},        {1073741824, "1 GB"},
                 {5 * 1073741824ull + 1, "5 GB"}};
    for (const auto& c : cases) EXPECT_EQ(pipeline::CFileCtrl::FormatSize(SizedFile(dir, c.size)), c.text);
}

TEST(FileCtrl, FoldersAndMissingPaths) {
    TempDir dir;
    mkdir((dir / "old.jpg").c_str(), 0755);
    EXPECT_TRUE(pipeline::CFileCtrl::IsDirectory(dir / "old.jpg"));
    EXPECT_EQ(pipeline::CFileCtrl::QueryFileSize(dir / "old.jpg"), 0u);
    EXPECT_FALSE(pipeline::CFileCtrl::IsDirectory(dir / "missing"));
    EXPECT_EQ(pipeline::CFileCtrl::QueryFileSize(dir / "missing"), 0u);
    EXPECT_FALSE(pipeline::CFileCtrl::IsDirectory(SizedFile(dir, 10)));
}

TEST(FileCtrl, CheckAlreadyBelowComparesExactBytesAndShowsUnits) {
    TempDir dir;
    const std::string path = SizedFile(dir, 1023);
    const auto message = [&](uint64_t size, uint64_t limit, const char* unit) {
        return "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " + path +
               "\n画像ファイルサイズ\t: " + std::to_string(size) + " " + unit + "\n上限サイズ\t: " +
               std::to_string(limit) + " " + unit;
    };
    // The limit is in bytes, and the last argument picks the unit shown: 0 Byte, 1 KB, 2 MB, 3 GB.
    // A 1023-byte file at a 1023-byte limit is already below it; at a limit of 1022 it is not.
    EXPECT_EQ(pipeline::CFileCtrl::CheckAlreadyBelow(path, 1023, 0), message(1023, 1023, "Byte"));
    EXPECT_EQ(pipeline::CFileCtrl::CheckAlreadyBelow(path, 1022, 0), "");
    // In KB the 1023 bytes show as 0, yet the comparison with the 1024-byte limit is made on exact
    // bytes.
    EXPECT_EQ(pipeline::CFileCtrl::CheckAlreadyBelow(path, 1024, 1), message(0, 1, "KB"));
    EXPECT_EQ(pipeline::CFileCtrl::CheckAlreadyBelow(path, 3ull << 20, 2), message(0, 3, "MB"));
    EXPECT_EQ(pipeline::CFileCtrl::CheckAlreadyBelow(path, 5ull << 30, 3), message(0, 5, "GB"));
    EXPECT_EQ(pipeline::CFileCtrl::CheckAlreadyBelow(path, 5000, 4), "");
    // A path that cannot be queried counts as 0 bytes.
    EXPECT_NE(pipeline::CFileCtrl::CheckAlreadyBelow(dir / "missing", 1, 0).find("画像ファイルサイズ\t: 0 Byte"),
              std::string::npos);
}

}  // namespace
