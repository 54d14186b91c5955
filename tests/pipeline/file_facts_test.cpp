/*
 * Checks the free functions IsDirectory and QueryFileSize: a folder, even one named like a JPEG,
 * is a directory of size 0; a missing path is no directory and gives 0; a 10-byte sparse file is
 * no directory.
 */
#include "pipeline/file_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::string SizedFile(const TempDir& dir, uint64_t size) {
    // Appended, not "f" + std::to_string(size): GCC 12 at -O3 warns falsely (-Wrestrict) there.
    const std::string path = dir / std::string("f").append(std::to_string(size));
    testsupport::WriteText(path, "");
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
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

}  // namespace
