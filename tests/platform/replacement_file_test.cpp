#include "platform/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;
using Refusal = platform::ReplacementFile::Refusal;

void Write(platform::ReplacementFile& file, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file.Stream());
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The umask for one test, so that a mode wider than it shows whether it was set or merely created.
class WithUmask {
public:
    explicit WithUmask(mode_t mask) : previous_(umask(mask)) {}
    ~WithUmask() { umask(previous_); }

private:
    mode_t previous_;
};

// A folder on another file system than TempDir's (tmpfs at /dev/shm), where there is one.
class OtherFileSystemDir {
public:
    OtherFileSystemDir() {
        char pattern[] = "/dev/shm/tessavo-test-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    ~OtherFileSystemDir() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(ReplacementFile, CommitReplacesAndNothingIsVisibleBefore) {
    TempDir dir;
    const std::string path = dir / "a.jpg";
    testsupport::WriteText(path, "old");
    platform::ReplacementFile file(path);
    ASSERT_TRUE(file.Open());
    Write(file, "new content");
    EXPECT_EQ(testsupport::ReadText(path), "old");  // nothing visible before the commit
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(testsupport::ReadText(path), "new content");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"a.jpg"});
}

TEST(ReplacementFile, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
    TempDir dir;
    const std::string path = dir / "a.jpg";
    testsupport::WriteText(path, "old");
    for (const bool unnamed : {true, false}) {
        {
            platform::ReplacementFile file(path, {.ways = {.unnamed_files = unnamed}});
            ASSERT_TRUE(file.Open());
            Write(file, "half a");
        }
        EXPECT_EQ(testsupport::ReadText(path), "old");
        EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"a.jpg"});
    }
}

// The new file is the old one's in all but its bytes: owner and group, mode (set-id bits too,
// which giving the file away would clear if the mode came first). The umask (022) would narrow
// every one of these modes if the mode were only asked for at creation.
TEST(ReplacementFile, AReplacedFileKeepsItsOwnerGroupAndMode) {
    const WithUmask umask_for_test(022);
    const struct {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {{geteuid(), getegid(), 0666}, {geteuid(), getegid(), 0664}, {12345, 12345, 0664},
                 {12345, getegid(), 0640}, {12345, 12346, 06775}};
    TempDir dir;
    for (const auto& c : cases) {
        // Files of other users are made, and given back, by root alone.
        if (c.uid != geteuid() && geteuid() != 0) continue;
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.uid << ":" << c.gid << " " << std::oct << c.mode << " unnamed " << unnamed);
            const std::string path = dir / "photo.jpg";
            testsupport::WriteText(path, "old");
            ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
            platform::ReplacementFile file(path, {.ways = {.unnamed_files = unnamed}});
            ASSERT_TRUE(file.Open());
            Write(file, "new");
            ASSERT_TRUE(file.Commit());
            EXPECT_EQ(testsupport::ReadText(path), "new");
            const struct stat info = StatOf(path);
            EXPECT_EQ(info.st_uid, c.uid);
            EXPECT_EQ(info.st_gid, c.gid);
            EXPECT_EQ(info.st_mode & 07777, c.mode);
            EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"photo.jpg"});
        }
    }
}

// A new file is made as any program makes one: 0666 less the umask.
TEST(ReplacementFile, ANewFileGetsTheUsualMode) {
    const WithUmask umask_for_test(027);
    TempDir dir;
    platform::ReplacementFile file(dir / "new.jpg");
    ASSERT_TRUE(file.Open());
    Write(file, "new");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(StatOf(dir / "new.jpg").st_mode & 07777, 0640u);
}

// An access ACL in the kernel's extended-attribute form: a version, then (tag, permissions, id)
// entries, little-endian, ordered by tag and id.
std::string AclAttribute(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries) {
    std::string bytes;
    const auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) put(tag, 2), put(permissions, 2), put(id, 4);
    return bytes;
}
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

std::string Attribute(const std::string& path, const std::string& name) {
    std::string value(4096, '\0');
    const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    return size < 0 ? std::string("(none)") : value.substr(0, static_cast<size_t>(size));
}

// Extended attributes go with the picture, the ACL among them; an ACL that the folder's default
// would give a new file is not added to a file that had none.
TEST(ReplacementFile, AReplacedFileKeepsItsExtendedAttributesAndAcl) {
    TempDir dir;
    const std::string with = dir / "with.jpg";
    const std::string without = dir / "without.jpg";
    testsupport::WriteText(with, "old");
    testsupport::WriteText(without, "old");
    ASSERT_EQ(chmod(with.c_str(), 0640), 0);
    const std::string note = "kite over the dunes";
    const std::string acl = AclAttribute(
        {{kUserObj, 6, kNoId}, {kUser, 6, 12345}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});
    if (setxattr(with.c_str(), "user.tessavo.note", note.data(), note.size(), 0) != 0 ||
        setxattr(with.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes or ACLs";
    }
    const std::string folder_default =
        AclAttribute({{kUserObj, 7, kNoId}, {kUser, 4, 12346}, {kGroupObj, 5, kNoId}, {kMask, 5, kNoId}, {kOther, 5, kNoId}});
    ASSERT_EQ(setxattr(dir.Path().c_str(), "system.posix_acl_default", folder_default.data(), folder_default.size(), 0), 0);
    const mode_t with_mode = StatOf(with).st_mode & 07777;

    for (const bool unnamed : {true, false}) {
        for (const std::string& path : {with, without}) {
            platform::ReplacementFile file(path, {.ways = {.unnamed_files = unnamed}});
            ASSERT_TRUE(file.Open());
            Write(file, "new");
            ASSERT_TRUE(file.Commit());
        }
        EXPECT_EQ(Attribute(with, "user.tessavo.note"), note);
        EXPECT_EQ(Attribute(with, "system.posix_acl_access"), acl);
        EXPECT_EQ(StatOf(with).st_mode & 07777, with_mode);
        EXPECT_EQ(Attribute(without, "system.posix_acl_access"), "(none)");
        EXPECT_EQ(testsupport::ReadText(with), "new");
    }
}

// Every hard link of the file sees the new picture: the inode stays, with its owner and mode,
// whether the new bytes are fewer or more than the old.
TEST(ReplacementFile, AFileWithHardLinksIsRewrittenInPlace) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    const std::string other = dir / "album-photo.jpg";
    for (const size_t old_size : {10000u, 10u}) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(testing::Message() << old_size << " unnamed " << unnamed);
            unlink(path.c_str());
            unlink(other.c_str());
            testsupport::WriteText(path, std::string(old_size, 'o'));
            ASSERT_EQ(chmod(path.c_str(), 0604), 0);
            ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
            const ino_t inode = StatOf(path).st_ino;
            const platform::FileTimes times{{1000000000, 5}, {1200000000, 7}};
            platform::ReplacementFile file(path, {.ways = {.unnamed_files = unnamed}});
            ASSERT_TRUE(file.Open());
            Write(file, std::string(1000, 'n'));
            file.KeepTimes(times);
            ASSERT_TRUE(file.Commit());
            EXPECT_EQ(testsupport::ReadText(other), std::string(1000, 'n'));
            const struct stat info = StatOf(path);
            EXPECT_EQ(info.st_ino, inode);
            EXPECT_EQ(info.st_nlink, 2u);
            EXPECT_EQ(info.st_mode & 07777, 0604u);
            EXPECT_EQ(info.st_mtim.tv_sec, times.modified.tv_sec);
            EXPECT_EQ(info.st_mtim.tv_nsec, times.modified.tv_nsec);
            EXPECT_EQ(testsupport::ListFolder(dir.Path()), (std::vector<std::string>{"album-photo.jpg", "photo.jpg"}));
        }
    }
}

// A symbolic link is written through: the link stays as it was, the file it leads to gets the
// bytes (and is made when the link dangles), and nothing is left in either folder.
TEST(ReplacementFile, ASymbolicLinkIsWrittenThrough) {
    TempDir dir;
    const OtherFileSystemDir elsewhere;
    ASSERT_FALSE(elsewhere.Path().empty());
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    struct Case {
        std::string link;
        std::string leads_to;  // as written in the link
        std::string target;    // the file that gets the bytes
        bool target_exists;
    };
    const std::vector<Case> cases = {
        {dir / "near.jpg", "real/photo.jpg", dir / "real/photo.jpg", true},
        // The link's folder is on another file system: the temporary file must be made beside the target.
        {elsewhere.Path() + "/far.jpg", dir / "real/far.jpg", dir / "real/far.jpg", true},
        {dir / "chain.jpg", "near.jpg", dir / "real/photo.jpg", true},
        {dir / "dangling.jpg", "real/made.jpg", dir / "real/made.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.target_exists) testsupport::WriteText(c.target, "old");
        ASSERT_EQ(symlink(c.leads_to.c_str(), c.link.c_str()), 0);
        // Replacing in place (the link was the input) and writing over it both go through.
        for (const bool as_input : {false, true}) {
            if (as_input && !c.target_exists) continue;
            platform::ReplacementTerms terms;
            if (as_input) terms.replacing = platform::VersionOf(c.link);
            platform::ReplacementFile file(c.link, terms);
            ASSERT_TRUE(file.Open());
            Write(file, as_input ? "in place" : "new");
            ASSERT_TRUE(file.Commit()) << static_cast<int>(file.Refused()) << " " << file.Error();
            EXPECT_EQ(testsupport::ReadText(c.target), as_input ? "in place" : "new");
            EXPECT_TRUE(S_ISLNK(StatOf(c.link).st_mode));
            std::string leads_to(4096, '\0');
            leads_to.resize(static_cast<size_t>(readlink(c.link.c_str(), leads_to.data(), leads_to.size())));
            EXPECT_EQ(leads_to, c.leads_to);
        }
    }
    EXPECT_EQ(testsupport::ListFolder(dir / "real"), (std::vector<std::string>{"far.jpg", "made.jpg", "photo.jpg"}));
    EXPECT_EQ(testsupport::ListFolder(elsewhere.Path()), std::vector<std::string>{"far.jpg"});
}

// A folder, device, FIFO or socket in the destination's place (or at the end of its link) is
// never replaced by a file: refused at the opening, and left as it was.
TEST(ReplacementFile, OnlyARegularFileIsReplaced) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("fifo", (dir / "to-fifo").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir / "socket";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(sock);
    std::vector<std::pair<std::string, mode_t>> nodes = {
        {"fifo", S_IFIFO}, {"folder", S_IFDIR}, {"socket", S_IFSOCK}, {"to-fifo", S_IFLNK}};
    // The null device's numbers, made here: the machine's own /dev/null is never put at risk.
    if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) nodes.push_back({"null", S_IFCHR});
    for (const auto& [name, type] : nodes) {
        SCOPED_TRACE(name);
        platform::ReplacementFile file(dir / name);
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.Refused(), Refusal::NotRegularFile);
        EXPECT_EQ(StatOf(dir / name).st_mode & S_IFMT, type);
    }
    EXPECT_EQ(testsupport::ListFolder(dir.Path()).size(), nodes.size());
}

TEST(ReplacementFile, CannotOpenInAMissingFolder) {
    TempDir dir;
    platform::ReplacementFile missing(dir / "no/such/a.jpg");
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.Refused(), Refusal::CannotCreate);
    EXPECT_EQ(missing.Error(), ENOENT);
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
    EXPECT_EQ(file.Refused(), Refusal::ReadOnlyDestination);
    EXPECT_EQ(file.Error(), EACCES);
    EXPECT_EQ(testsupport::ReadText(path), "mine");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"a.jpg"});
    EXPECT_FALSE(platform::IsReadOnlyFile(dir / "missing.jpg"));
}

// What someone else does to the destination between the opening and the commit; the file there
// afterwards must be theirs.
struct Meddling {
    const char* what;
    std::function<void(const std::string& path)> act;
    Refusal refusal;
};

void Touch(const std::string& path) {
    const timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {1600000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// An input written in its own place is replaced only while it is still the file that was read:
// not once it was replaced, changed (even to the same size) or removed, and a removed one is not
// made again.
TEST(ReplacementFile, AnInputChangedSinceItWasReadIsNotReplaced) {
    const Meddling meddlings[] = {
        {"nothing", [](const std::string&) {}, Refusal::None},
        {"moved over", [](const std::string& path) {
             testsupport::WriteText(path + ".new", "theirs");
             rename((path + ".new").c_str(), path.c_str());
         }, Refusal::DestinationChanged},
        {"rewritten, same size", [](const std::string& path) {
             testsupport::WriteText(path, "THE ORIGINAL");
             Touch(path);
         }, Refusal::DestinationChanged},
        {"grown", [](const std::string& path) { testsupport::WriteText(path, "the original, and more"); },
         Refusal::DestinationChanged},
        {"removed", [](const std::string& path) { unlink(path.c_str()); }, Refusal::DestinationChanged},
    };
    for (const bool at_opening : {false, true}) {
        for (const Meddling& meddling : meddlings) {
            SCOPED_TRACE(testing::Message() << meddling.what << (at_opening ? " before the opening" : " before the commit"));
            TempDir dir;
            const std::string path = dir / "photo.jpg";
            testsupport::WriteText(path, "the original");
            const std::optional<platform::FileVersion> read = platform::VersionOf(path);
            ASSERT_TRUE(read);
            if (at_opening) meddling.act(path);
            const bool existed = testsupport::FileExists(path);
            const std::string before = testsupport::ReadText(path);

            platform::ReplacementFile file(path, {.replacing = read});
            if (at_opening && meddling.refusal != Refusal::None) {
                EXPECT_FALSE(file.Open());
                EXPECT_EQ(file.Refused(), meddling.refusal);
            } else {
                ASSERT_TRUE(file.Open());
                Write(file, "compressed");
                if (!at_opening) meddling.act(path);
                const std::string theirs = testsupport::ReadText(path);
                EXPECT_EQ(file.Commit(), meddling.refusal == Refusal::None);
                EXPECT_EQ(file.Refused(), meddling.refusal);
                if (meddling.refusal != Refusal::None) {
                    EXPECT_EQ(testsupport::ReadText(path), theirs);
                }
            }
            if (meddling.refusal == Refusal::None) {
                EXPECT_EQ(testsupport::ReadText(path), "compressed");
            } else if (at_opening) {
                EXPECT_EQ(testsupport::ReadText(path), before);
            }
            const bool removed = std::string(meddling.what) == "removed";
            EXPECT_EQ(testsupport::FileExists(path), !removed && existed);
            EXPECT_LE(testsupport::ListFolder(dir.Path()).size(), 1u);
        }
    }
}

// A destination that held nothing when planned: a file that someone makes there before the
// commit is theirs and stays, on every way the file system offers to move without replacing.
TEST(ReplacementFile, ANewFileOnlyNeverReplacesOneMadeMeanwhile) {
    const platform::FileSystemWays ways[] = {
        {},
        {.unnamed_files = false},
        {.exclusive_rename = false},
        {.unnamed_files = false, .exclusive_rename = false, .hard_links = false},
    };
    for (const platform::FileSystemWays& way : ways) {
        for (const bool made_meanwhile : {false, true}) {
            SCOPED_TRACE(testing::Message() << way.unnamed_files << way.exclusive_rename << way.hard_links << " made "
                                            << made_meanwhile);
            TempDir dir;
            const std::string path = dir / "out.jpg";
            platform::ReplacementFile file(path, {.new_file_only = true, .ways = way});
            ASSERT_TRUE(file.Open());
            Write(file, "ours");
            if (made_meanwhile) testsupport::WriteText(path, "theirs");
            EXPECT_EQ(file.Commit(), !made_meanwhile);
            EXPECT_EQ(testsupport::ReadText(path), made_meanwhile ? "theirs" : "ours");
            if (made_meanwhile) {
                EXPECT_EQ(file.Refused(), Refusal::DestinationExists);
                EXPECT_EQ(file.Error(), EEXIST);
            }
            EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"out.jpg"});
        }
    }
}

// Whatever appears in a new file's place meanwhile, only a regular file may be written over, and
// only when the caller allows replacing.
TEST(ReplacementFile, ANodeMadeBeforeTheCommitStays) {
    TempDir dir;
    const std::string path = dir / "out.jpg";
    platform::ReplacementFile file(path);
    ASSERT_TRUE(file.Open());
    Write(file, "ours");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Refused(), Refusal::NotRegularFile);
    EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"out.jpg"});
}

// The temporary file's name does not grow with the destination's: a name of 255 bytes, the
// most a file name may have, is written like any other.
TEST(ReplacementFile, TheLongestFileNamesCanBeWritten) {
    TempDir dir;
    const std::string path = dir / (std::string(251, 'n') + ".jpg");
    for (const bool unnamed : {true, false}) {
        platform::ReplacementFile file(path, {.ways = {.unnamed_files = unnamed}});
        ASSERT_TRUE(file.Open());
        Write(file, "content");
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(testsupport::ReadText(path), "content");
        EXPECT_EQ(testsupport::ListFolder(dir.Path()).size(), 1u);
    }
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
