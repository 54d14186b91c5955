/*
 * Runs whole folder inputs through a RunFixture and checks what lands on disk, what the observer
 * saw and which messages were recorded. The FolderWalk fixture makes an in folder, an out folder
 * and one quality-95 JPEG, and sets a byte limit of two thirds of that JPEG's size, so a file
 * counts as handled only if it comes out smaller. The cases cover which names are taken, mirroring
 * of subfolders, in-place overwriting, an output folder inside the input, folder links, and
 * folders that cannot be read, including one deeper than PATH_MAX. PluginFolderWalk adds a loaded
 * BMP plug-in whose files become JPEGs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "inputs/susie/plugin_host.h"
#include "tests/support/run_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FileExists;
using testsupport::ListFolder;
using testsupport::TempDir;

class FolderWalk : public ::testing::Test {
protected:
    FolderWalk() {
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 48, 9), {.quality = 95});
        mkdir(In().c_str(), 0755);
        mkdir(Out().c_str(), 0755);
        fixture_.option.MaxSizeUnit = engine::kUnitByte;
        // The limit is in bytes and set to two thirds of the photo, so each picture must be
        // recompressed to fit and a plain copy fails Recompressed.
        fixture_.option.MaxSize = static_cast<int32_t>(photo_.size() * 2 / 3);
    }
    std::string In() const { return dir_ / "in"; }
    std::string Out() const { return dir_ / "out"; }
    void Photo(const std::string& path) const { testsupport::WriteFile(path, photo_); }
    void Folder(const std::string& path) const { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }
    // Each walk runs to its end before the checks; the returned Run holds the final read-outs.
    pipeline::Run& Walk(const std::string& output) {
        return fixture_.RunToEnd(fixture_.Request(pipeline::InputKind::Folder, In(), output));
    }
    // Uses the same bound as MaxSize, so a file passes only if the run wrote a smaller picture.
    bool Recompressed(const std::string& path) const {
        return FileExists(path) && testsupport::FileSize(path) < photo_.size() * 2 / 3;
    }

    TempDir dir_;
    std::vector<uint8_t> photo_;
    testsupport::RunFixture fixture_;
};

TEST_F(FolderWalk, TakesTheJpegNamesAndPassesOverOthers) {
    for (const char* name : {"a.jpg", "b.JPEG", "c.jpe", "d.jfif", "e.Jpg"}) Photo(In() + "/" + name);
    Folder(In() + "/sub");
    Photo(In() + "/sub/f.jpg");
    Walk(Out());
    // d.jfif is passed over, while the other four are taken whatever their letter case. sub is not
    // entered because SearchSubFolder is left off.
    EXPECT_EQ(ListFolder(Out()), (std::vector<std::string>{"a.jpg", "b.JPEG", "c.jpe", "e.Jpg"}));
    for (const char* name : {"a.jpg", "b.JPEG", "c.jpe", "e.Jpg"}) EXPECT_TRUE(Recompressed(Out() + "/" + name)) << name;
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    // The input folder is not written to.
    EXPECT_EQ(ListFolder(In()), (std::vector<std::string>{"a.jpg", "b.JPEG", "c.jpe", "d.jfif", "e.Jpg", "sub"}));
}

TEST_F(FolderWalk, SubfoldersAreMirroredEmptyOnesIncluded) {
    fixture_.option.SearchSubFolder = 1;
    Folder(In() + "/one");
    Folder(In() + "/one/deep");
    Folder(In() + "/empty");
    Photo(In() + "/one/x.jpg");
    Photo(In() + "/one/deep/y.jpg");
    // An output folder that already exists and holds a file of the user's; the walk must neither
    // clear it nor fail on it.
    Folder(Out() + "/empty");
    testsupport::WriteText(Out() + "/empty/keep.txt", "mine");
    const pipeline::Run& run = Walk(Out());
    EXPECT_TRUE(Recompressed(Out() + "/one/x.jpg"));
    EXPECT_TRUE(Recompressed(Out() + "/one/deep/y.jpg"));
    EXPECT_EQ(ListFolder(Out() + "/empty"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(ListFolder(Out()), (std::vector<std::string>{"empty", "one"}));
    // Files before subfolders, depth first; at the end the read-outs show the folders again.
    ASSERT_EQ(fixture_.observer.started.size(), 2u);
    EXPECT_EQ(fixture_.observer.started[0].source, In() + "/one/x.jpg");
    EXPECT_EQ(fixture_.observer.started[1].source, In() + "/one/deep/y.jpg");
    EXPECT_EQ(run.Progress().source, In());
    EXPECT_EQ(run.Progress().destination, Out());
}

TEST_F(FolderWalk, InPlaceReplacesTheInputsAndLeavesTheOutputFolderAlone) {
    fixture_.option.OverWrite = 1;
    fixture_.option.SearchSubFolder = 1;
    Photo(In() + "/a.jpg");
    Folder(In() + "/sub");
    Photo(In() + "/sub/b.jpg");
    // The marker file shows that the output folder is neither written to nor cleared when
    // OverWrite is on.
    testsupport::WriteText(Out() + "/marker", "x");
    Walk(Out());
    EXPECT_TRUE(Recompressed(In() + "/a.jpg"));
    EXPECT_TRUE(Recompressed(In() + "/sub/b.jpg"));
    EXPECT_EQ(ListFolder(In()), (std::vector<std::string>{"a.jpg", "sub"}));
    EXPECT_EQ(ListFolder(Out()), std::vector<std::string>{"marker"});
}

TEST_F(FolderWalk, AFolderNamedLikeAJpegIsWalkedAsAFolderNeverTakenForAFile) {
    fixture_.option.SearchSubFolder = 1;
    Folder(In() + "/old.jpg");
    Photo(In() + "/old.jpg/inner.jpg");
    Walk(Out());
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    // One outcome only: inner.jpg is handled, and old.jpg is never treated as a picture.
    ASSERT_EQ(fixture_.observer.outcomes.size(), 1u);
    EXPECT_TRUE(Recompressed(Out() + "/old.jpg/inner.jpg"));
}

TEST_F(FolderWalk, AnOutputTreeInsideTheInputIsNotWalked) {
    fixture_.option.SearchSubFolder = 1;
    const std::string output = In() + "/out";
    Folder(output);
    Photo(In() + "/a.jpg");
    Folder(In() + "/sub");
    Photo(In() + "/sub/b.jpg");
    Walk(output);
    // The output lies under the input, yet its listing has no nested out entry, so results written
    // during the walk are not walked again.
    EXPECT_EQ(ListFolder(output), (std::vector<std::string>{"a.jpg", "sub"}));
    EXPECT_EQ(ListFolder(output + "/sub"), std::vector<std::string>{"b.jpg"});
}

TEST_F(FolderWalk, LinksToFoldersAreNotFollowed) {
    fixture_.option.SearchSubFolder = 1;
    Photo(In() + "/a.jpg");
    // loop points back at In() itself; following it would walk the same folder over and over.
    ASSERT_EQ(symlink(In().c_str(), (In() + "/loop").c_str()), 0);
    Walk(Out());
    EXPECT_EQ(ListFolder(Out()), std::vector<std::string>{"a.jpg"});
}

// A folder is made (and removed) by descriptor, a level at a time: its path is longer than the
// system takes in one piece.
int MakeDeepFolders(const std::string& top, int levels) {
    int fd = open(top.c_str(), O_DIRECTORY | O_RDONLY);
    // Each level opens the next one by name relative to the last descriptor, then closes the last.
    // A failed open leaves fd at -1, which ends the loop and is what the caller checks.
    for (int level = 0; level < levels && fd >= 0; ++level) {
        mkdirat(fd, "level-123456789", 0755);
        const int next = openat(fd, "level-123456789", O_DIRECTORY | O_RDONLY);
        close(fd);
        fd = next;
    }
    return fd;
}

// Removes a tree by descriptor, because paths this deep cannot be passed whole. O_NOFOLLOW and
// O_DIRECTORY make the open fail for a link or a plain file, which are then unlinked as files, so
// links are never followed.
void RemoveTree(int parent, const char* name) {
    const int fd = openat(parent, name, O_DIRECTORY | O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    DIR* folder = fdopendir(fd);
    // Names are gathered first and removed afterwards, so the listing is not read while it
    // changes.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    }
    for (const std::string& entry : names) RemoveTree(dirfd(folder), entry.c_str());
    // closedir also closes fd, which fdopendir took over.
    closedir(folder);
    // The folder is empty by now, so AT_REMOVEDIR can remove it.
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A folder that cannot be read is said, with its cause, and counts as failed: a run never passes
// over pictures without a word.
TEST_F(FolderWalk, FoldersThatCannotBeReadAreSaidAndCountAsFailed) {
    // The input folder does not exist, which must give one Failed outcome for the folder itself
    // and one message citing ENOENT as the cause.
    fixture_.RunToEnd(fixture_.Request(pipeline::InputKind::Folder, dir_ / "missing", Out()));
    ASSERT_EQ(fixture_.observer.outcomes.size(), 1u);
    EXPECT_EQ(fixture_.observer.outcomes[0].status, pipeline::ImageOutcome::Status::Failed);
    EXPECT_EQ(fixture_.observer.outcomes[0].source, dir_ / "missing");
    ASSERT_EQ(fixture_.recorder.Messages().size(), 1u);
    EXPECT_EQ(fixture_.recorder.Messages()[0].text,
              "フォルダを読み込めないため処理できません\n" + dir_ / "missing" + "\n(" + std::strerror(ENOENT) + ")");

    // A picture 300 levels down: its folder's path is longer than PATH_MAX.
    const int bottom = MakeDeepFolders(In(), 300);
    // 300 levels of 16 characters each (the name and its slash) add 4800 characters to the path.
    ASSERT_GE(bottom, 0);
    // Written by descriptor, because its full path is too long to open.
    const int photo = openat(bottom, "deep.jpg", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(photo, photo_.data(), photo_.size()), static_cast<ssize_t>(photo_.size()));
    close(photo);
    close(bottom);
    Photo(In() + "/top.jpg");
    fixture_.option.SearchSubFolder = 1;
    // Cleared so that the checks below see only the second walk.
    fixture_.recorder.Clear();
    fixture_.observer.outcomes.clear();
    Walk(Out());
    // The top-level picture is still handled: one folder out of reach does not stop the walk.
    EXPECT_TRUE(Recompressed(Out() + "/top.jpg"));
    const auto failed = std::find_if(fixture_.observer.outcomes.begin(), fixture_.observer.outcomes.end(),
                                     [](const pipeline::ImageOutcome& outcome) {
                                         return outcome.status == pipeline::ImageOutcome::Status::Failed;
                                     });
    ASSERT_NE(failed, fixture_.observer.outcomes.end());
    // The failed outcome names a path longer than PATH_MAX.
    EXPECT_GT(failed->source.size(), size_t{PATH_MAX});
    ASSERT_FALSE(fixture_.recorder.Messages().empty());
    // The cause given in the last message is the name-too-long error.
    EXPECT_NE(fixture_.recorder.Messages().back().text.find(std::strerror(ENAMETOOLONG)), std::string::npos);
    // The trees are removed by descriptor here, because removing them by path would fail past
    // PATH_MAX.
    const int top = open(dir_.Path().c_str(), O_DIRECTORY | O_RDONLY);
    RemoveTree(top, "in");
    RemoveTree(top, "out");
    close(top);
}

}  // namespace

namespace {

// Folders with the shipped BMP plug-in loaded, as the program loads it from its current directory.
class PluginFolderWalk : public FolderWalk {
protected:
    PluginFolderWalk() : host_(fixture_.recorder, testsupport::TestPluginCalls()) {
        // The plug-in is copied into the program folder as ifbmp.spi and loaded from there; the
        // patterns it reports are kept for the run.
        testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, folders_.Program(), "ifbmp.spi");
        patterns_ += host_.LoadPlugins({true, folders_.Program()});
        fixture_.services.plugins = &host_;
        fixture_.plugin_patterns = patterns_;
        bmp_ = testsupport::EncodeBmp(testsupport::PhotoLike(40, 30, 2));
        // The limit is a third of the BMP's size, so the JPEG written from it must be at least
        // that much smaller.
        fixture_.option.MaxSize = static_cast<int32_t>(bmp_.size() / 3);
    }
    void Bmp(const std::string& path) const { testsupport::WriteFile(path, bmp_); }

    testsupport::PluginFolders folders_;
    inputs::SusiePluginHost host_;
    std::string patterns_;
    std::vector<uint8_t> bmp_;
};

TEST_F(PluginFolderWalk, APluginFileBecomesAJpegInTheMirroredFolder) {
    // These are the patterns the loaded plug-in reports, each ending with a semicolon.
    ASSERT_EQ(patterns_, "*.bmp;*.dib;");
    Bmp(In() + "/scan.bmp");
    Walk(Out());
    // scan.bmp becomes scan.jpg: the extension changes while the name and folder stay.
    EXPECT_EQ(ListFolder(Out()), std::vector<std::string>{"scan.jpg"});
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(Out() + "/scan.jpg")).width, 40u);
    EXPECT_LT(testsupport::FileSize(Out() + "/scan.jpg"), bmp_.size() / 3);
    EXPECT_EQ(ListFolder(In()), std::vector<std::string>{"scan.bmp"});
}

TEST_F(PluginFolderWalk, InPlaceAPluginFileNeverReplacesAJpegOfTheFolder) {
    fixture_.option.OverWrite = 1;
    // The JPEG limit again, because a.jpg is the user's photo.
    fixture_.option.MaxSize = static_cast<int32_t>(photo_.size() * 2 / 3);
    Bmp(In() + "/a.bmp");
    Photo(In() + "/a.jpg");
    Bmp(In() + "/b.bmp");
    Walk(Out());
    // b.bmp gains a b.jpg beside it. a.bmp would also become a.jpg, but that name is taken by the
    // user's photo, so a.bmp is skipped.
    EXPECT_EQ(ListFolder(In()), (std::vector<std::string>{"a.bmp", "a.jpg", "b.bmp", "b.jpg"}));
    EXPECT_TRUE(Recompressed(In() + "/a.jpg"));  // the user's own a.jpg, recompressed, not a.bmp's picture
    // Width 64 is the photo's; a.bmp's picture would be 40 wide.
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(In() + "/a.jpg")).width, 64u);
    const auto texts = fixture_.recorder.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The one message names the skipped source and the output it would have replaced.
    EXPECT_EQ(texts[0], "同じ名前のファイルが既にあるため処理をスキップします\n" + In() + "/a.bmp\n出力先\t: " + In() + "/a.jpg");
    // In place, nothing goes to the output folder.
    EXPECT_TRUE(ListFolder(Out()).empty());
}

}  // namespace
