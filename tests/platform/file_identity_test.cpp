/*
 * Tests platform::ResolvePath, whose PathIdentity compares equal for every spelling of one place,
 * including links and parts that do not exist yet. It also tests platform::VersionOf, whose value
 * changes when a file is rewritten or replaced and is empty once the file is gone. The fixture
 * builds in/ and out/ with a hard link, relative symbolic links to a file and a folder, and a
 * dangling link.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

class FileIdentityTest : public ::testing::Test {
protected:
    FileIdentityTest() {
        mkdir((dir_ / "in").c_str(), 0755);
        mkdir((dir_ / "in/sub").c_str(), 0755);
        mkdir((dir_ / "out").c_str(), 0755);
        testsupport::WriteText(dir_ / "in/k.jpg", "photo");
        testsupport::WriteText(dir_ / "in/sub/s.jpg", "photo");
        link((dir_ / "in/k.jpg").c_str(), (dir_ / "out/hard.jpg").c_str());
        // Symbolic link targets are relative to out/, so ../in/k.jpg names in/k.jpg and
        // missing/new.jpg names out/missing/new.jpg.
        symlink("../in/k.jpg", (dir_ / "out/soft.jpg").c_str());
        symlink("../in/sub", (dir_ / "out/sub").c_str());
        symlink("missing/new.jpg", (dir_ / "out/dangling.jpg").c_str());
    }
    std::optional<platform::PathIdentity> At(const std::string& path) const { return platform::ResolvePath(dir_ / path); }
    TempDir dir_;
};

TEST_F(FileIdentityTest, SpellingsOfOnePlaceResolveAlike) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"in/k.jpg", "in/./k.jpg", true},
        {"in/k.jpg", "in/sub/../k.jpg", true},
        {"in/k.jpg", "out/hard.jpg", true},                   // a hard link
        {"in/k.jpg", "out/soft.jpg", true},                   // a symbolic link
        {"in/sub/s.jpg", "out/sub/s.jpg", true},              // through a linked folder
        {"in/sub/new.jpg", "out/sub/new.jpg", true},          // not there yet, below a linked folder
        {"out/new/a.jpg", "out/./new//a.jpg", true},          // two folders deep that do not exist
        {"out/new/a.jpg", "out/new/x/../a.jpg", true},
        {"out/dangling.jpg", "out/missing/new.jpg", true},    // written through, it lands here
        {"in/k.jpg", "out/k.jpg", false},
        {"out/new/a.jpg", "out/new/b.jpg", false},
    };
    for (const auto& c : cases) {
        const auto a = At(c.a), b = At(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(*a == *b, c.same) << c.a << " against " << c.b;
    }
    EXPECT_TRUE(At("in/k.jpg")->Exists());
    EXPECT_FALSE(At("out/new/a.jpg")->Exists());
    // out exists but new does not, so below keeps the part past the deepest existing folder.
    EXPECT_EQ(At("out/new/a.jpg")->below, "new/a.jpg");
}

TEST_F(FileIdentityTest, AVersionChangesWithTheFileAndWithItsReplacement) {
    const std::string path = dir_ / "in/k.jpg";
    const auto read = platform::VersionOf(path);
    ASSERT_TRUE(read);
    // Unchanged, the file gives the same version twice.
    EXPECT_EQ(platform::VersionOf(path), read);

    // The same five bytes, so the version must differ although the size does not.
    testsupport::WriteText(dir_ / "in/other.jpg", "photo");  // same size, another file
    rename((dir_ / "in/other.jpg").c_str(), path.c_str());
    EXPECT_NE(platform::VersionOf(path), read);

    const auto replaced = platform::VersionOf(path);
    testsupport::WriteText(path, "photo, longer");  // the same file, written in place
    EXPECT_NE(platform::VersionOf(path), replaced);
    unlink(path.c_str());
    // A removed file has no version.
    EXPECT_FALSE(platform::VersionOf(path));
}

}  // namespace
