/*
 * Tests platform::DirectoryReader, which lists a folder's entries with a folder flag, and
 * platform::PathMatchSpec, which matches a name against semicolon-separated wildcard patterns.
 * ReadAll drains a reader into a name-to-flag map and fails the test if any name comes twice, so
 * each listing test compares whole maps. The pattern cases cover stars and question marks, letters
 * without case, multibyte names, and empty or blank-padded elements.
 */
#include "platform/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::map<std::string, bool> ReadAll(const std::string& folder) {
    platform::DirectoryReader reader(folder);
    // Checked here, so each caller's listing also asserts that the folder opened.
    EXPECT_TRUE(reader.IsOpen());
    std::map<std::string, bool> entries;
    platform::DirectoryEntry entry;
    // Next fills entry and returns false once the listing is exhausted, or at once if the folder
    // never opened.
    while (reader.Next(entry)) {
        EXPECT_EQ(entries.count(entry.name), 0u) << entry.name << " given twice";
        entries[entry.name] = entry.is_directory;
    }
    return entries;
}

TEST(DirectoryReader, GivesEveryEntryWithDotsAndFolderFlags) {
    TempDir dir;
    testsupport::WriteText(dir / "a.jpg", "x");
    testsupport::WriteText(dir / ".hidden", "x");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "sub.spi").c_str(), 0755), 0);
    // The dot entries are listed and flagged as folders. A hidden name is a plain entry, and a
    // folder with an extension is still flagged as a folder.
    const std::map<std::string, bool> expected = {
        {".", true}, {"..", true}, {"a.jpg", false}, {".hidden", false}, {"sub", true}, {"sub.spi", true}};
    EXPECT_EQ(ReadAll(dir.Path()), expected);
}

TEST(DirectoryReader, LinksAreNeverFolders) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    testsupport::WriteText(dir / "file", "x");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "to-folder").c_str()), 0);
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "to-file").c_str()), 0);
    ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "dangling").c_str()), 0);
    const auto entries = ReadAll(dir.Path());
    EXPECT_TRUE(entries.at("real"));
    // A link is never flagged as a folder, not even one pointing at a real folder, and a dangling
    // link is still listed.
    EXPECT_FALSE(entries.at("to-folder"));
    EXPECT_FALSE(entries.at("to-file"));
    EXPECT_FALSE(entries.at("dangling"));
}

TEST(DirectoryReader, FolderThatCannotBeReadGivesNothing) {
    TempDir dir;
    testsupport::WriteText(dir / "file", "x");
    // A missing path, a regular file and an empty string all leave the reader closed, and Next
    // then gives nothing.
    for (const std::string& folder : {dir / "missing", dir / "file", std::string()}) {
        platform::DirectoryReader reader(folder);
        EXPECT_FALSE(reader.IsOpen()) << folder;
        platform::DirectoryEntry entry;
        EXPECT_FALSE(reader.Next(entry)) << folder;
    }
}

TEST(DirectoryReader, EmptyFolderHoldsOnlyTheDots) {
    TempDir dir;
    const std::map<std::string, bool> expected = {{".", true}, {"..", true}};
    EXPECT_EQ(ReadAll(dir.Path()), expected);
}

struct MatchCase {
    const char* name;
    const char* patterns;
    bool matches;
};

// Names the case in test listings.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name << " against " << c.patterns; }

class PathMatchSpecTest : public testing::TestWithParam<MatchCase> {};

TEST_P(PathMatchSpecTest, Matches) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(platform::PathMatchSpec(c.name, c.patterns), c.matches) << c.name << " against " << c.patterns;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathMatchSpecTest,
    testing::Values(
        // Stars and question marks.
        MatchCase{"photo.bmp", "*.bmp", true}, MatchCase{"photo.bmp", "*.png", false},
        MatchCase{"photo.bmpx", "*.bmp", false}, MatchCase{".bmp", "*.bmp", true},
        MatchCase{"a.b.c", "*.c", true}, MatchCase{"abc", "a?c", true}, MatchCase{"ac", "a?c", false},
        MatchCase{"abbbc", "a*b*c", true}, MatchCase{"abbbd", "a*b*c", false}, MatchCase{"", "*", true},
        MatchCase{"x", "", false}, MatchCase{"anything", "*", true}, MatchCase{"ab", "***a**b***", true},
        MatchCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
        // Letters without regard to case.
        MatchCase{"PHOTO.BMP", "*.bmp", true}, MatchCase{"photo.Bmp", "*.BMP", true},
        MatchCase{"写真.PNG", "*.png", true}, MatchCase{"写真.png", "??.png", true},
        MatchCase{"写真.png", "?.png", false}, MatchCase{"写真.png", "*真.png", true},
        // Several patterns; empty elements match nothing.
        MatchCase{"a.png", "*.bmp;*.png;", true}, MatchCase{"a.gif", "*.bmp;*.png;", false},
        MatchCase{"a.png", ";;*.png", true}, MatchCase{"", ";", false}, MatchCase{"", "", false},
        MatchCase{"a.tw2", "*.tw1;*.tw2;", true},
        // Blanks belong to the pattern.
        MatchCase{"a.png", "*.bmp; *.png", false}, MatchCase{" a.png", "*.bmp; *.png", true}));

}  // namespace
