#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

void Write(platform::ReplacementFile& file, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file.Stream());
}

TEST(ReplacementFile, CommitReplacesAndKeepsTheOldModeUntilThen) {
    TempDir dir;
    const std::string path = dir / "a.jpg";
    testsupport::WriteText(path, "old");
    chmod(path.c_str(), 0640);
    platform::ReplacementFile file(path);
    ASSERT_TRUE(file.Open());
    Write(file, "new content");
    EXPECT_EQ(testsupport::ReadText(path), "old");  // nothing visible before the commit
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(testsupport::ReadText(path), "new content");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"a.jpg"});
}

TEST(ReplacementFile, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
    TempDir dir;
    const std::string path = dir / "a.jpg";
    testsupport::WriteText(path, "old");
    {
        platform::ReplacementFile file(path);
        ASSERT_TRUE(file.Open());
        Write(file, "half a");
    }
    EXPECT_EQ(testsupport::ReadText(path), "old");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"a.jpg"});
}

TEST(ReplacementFile, CannotOpenInAMissingFolderOrReplaceAFolder) {
    TempDir dir;
    platform::ReplacementFile missing(dir / "no/such/a.jpg");
    EXPECT_FALSE(missing.Open());
    mkdir((dir / "old.jpg").c_str(), 0755);
    platform::ReplacementFile folder(dir / "old.jpg");
    ASSERT_TRUE(folder.Open());
    Write(folder, "x");
    EXPECT_FALSE(folder.Commit());
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"old.jpg"});
}

// A file made read-only is the user's say: it is not replaced, and nothing is left behind.
TEST(ReplacementFile, AReadOnlyDestinationIsRefused) {
    TempDir dir;
    const std::string path = dir / "a.jpg";
    testsupport::WriteText(path, "mine");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(platform::IsReadOnlyFile(path));
    platform::ReplacementFile file(path);
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.Refused(), platform::ReplacementFile::Refusal::ReadOnlyDestination);
    EXPECT_EQ(testsupport::ReadText(path), "mine");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"a.jpg"});
    EXPECT_FALSE(platform::IsReadOnlyFile(dir / "missing.jpg"));
}

// The temporary file's name does not grow with the destination's: a name of 255 bytes, the
// most a file name may have, is written like any other.
TEST(ReplacementFile, TheLongestFileNamesCanBeWritten) {
    TempDir dir;
    const std::string path = dir / (std::string(251, 'n') + ".jpg");
    platform::ReplacementFile file(path);
    ASSERT_TRUE(file.Open());
    Write(file, "content");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(testsupport::ReadText(path), "content");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()).size(), 1u);
}

// Until the commit the new file has no name at all, so a process killed while writing leaves
// nothing in the folder.
TEST(ReplacementFile, WhileWritingTheFolderShowsNothingNew) {
    TempDir dir;
    platform::ReplacementFile file(dir / "a.jpg");
    ASSERT_TRUE(file.Open());
    Write(file, "half written");
    std::fflush(file.Stream());
    EXPECT_TRUE(testsupport::ListFolder(dir.Path()).empty());
}

}  // namespace
