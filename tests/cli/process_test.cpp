// tessavo-cli as a process among others: started with standard descriptors closed, and ended by
// signals while its outputs are being written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "tests/support/language.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// Starts tessavo-cli in `folder`; standard output and error go to /dev/null, or error is closed.
pid_t StartCli(const std::string& folder, const std::vector<std::string>& arguments, bool close_errors,
               bool named_temporary_files) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
        if (close_errors) close(STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("XDG_CONFIG_HOME", (folder + "/.no-config").c_str(), 1);
        testsupport::UseLocale(testsupport::kJapaneseLocale);
        if (named_temporary_files) setenv("TESSAVO_NAMED_TEMPORARY_FILES", "1", 1);
        std::vector<char*> argv{const_cast<char*>(TESSAVO_CLI)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TESSAVO_CLI, argv.data());
        _exit(127);
    }
    return pid;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool IsTemporaryName(const std::string& name) { return name.rfind(".tessavo-", 0) == 0; }

bool IsWholeJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[bytes.size() - 2] == 0xFF &&
           bytes.back() == 0xD9;
}

// With standard error closed, an output opened as descriptor 2 would get the messages about the
// other files: every photograph must end as a whole picture, under its target, with no message in it.
TEST(CliProcess, ClosedStandardErrorNeverReachesAnOutput) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
    size_t smallest = SIZE_MAX;
    for (int i = 0; i < 100; ++i) {
        const std::vector<uint8_t> photo = testsupport::EncodeJpeg(testsupport::PhotoLike(96, 96, i + 1), {.quality = 95});
        smallest = std::min(smallest, photo.size());
        testsupport::WriteFile(dir / ("in/p" + std::to_string(i) + "a.jpg"), photo);
        // Each one that is no picture has a message said about it, while the others are written.
        testsupport::WriteText(dir / ("in/p" + std::to_string(i) + "b.jpg"), "no picture");
    }
    const size_t target = smallest * 6 / 10;
    EXPECT_EQ(ExitStatus(StartCli(dir.Path(), {"-q", "-j", "4", "-s", std::to_string(target) + "B", "--overwrite", "in"},
                                  true, false)),
              1);
    for (int i = 0; i < 100; ++i) {
        const std::vector<uint8_t> now = testsupport::ReadFile(dir / ("in/p" + std::to_string(i) + "a.jpg"));
        EXPECT_TRUE(IsWholeJpeg(now) && now.size() < target) << i;
    }
}

// Where the file system has no unnamed files, the outputs being written have names. A second
// signal ends the run at once; the first may be a closed terminal's SIGHUP. Nothing named like a
// temporary file is left, and every photograph is either the original or a whole new picture.
TEST(CliProcess, ASecondSignalLeavesNoTemporaryFile) {
    const std::pair<int, int> signal_pairs[] = {{SIGHUP, SIGINT}, {SIGINT, SIGTERM}};
    for (const auto& [first, second] : signal_pairs) {
        SCOPED_TRACE(testing::Message() << "signals " << first << ", " << second);
        TempDir dir;
        ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
        std::vector<std::vector<uint8_t>> originals;
        size_t smallest = SIZE_MAX;
        for (int i = 0; i < 200; ++i) {
            originals.push_back(testsupport::EncodeJpeg(testsupport::PhotoLike(96, 96, i + 1), {.quality = 95}));
            testsupport::WriteFile(dir / ("in/p" + std::to_string(i) + ".jpg"), originals.back());
            smallest = std::min(smallest, originals.back().size());
        }
        // Every photograph is made smaller, so every one is written.
        const size_t target = smallest * 6 / 10;
        const pid_t pid = StartCli(dir.Path(), {"-q", "-j", "2", "-s", std::to_string(target) + "B", "--overwrite", "in"},
                                   false, true);
        // The signals come while an output is on its way, named; a file system that syncs in no
        // time may let the run end before one is seen.
        bool seen = false;
        int status = 0;
        while (!seen && waitpid(pid, &status, WNOHANG) == 0) {
            for (const std::string& name : testsupport::ListFolder(dir / "in")) seen = seen || IsTemporaryName(name);
        }
        if (!seen) GTEST_SKIP() << "no output was seen on its way on this file system";
        kill(pid, first);
        kill(pid, second);
        EXPECT_EQ(ExitStatus(pid), 130);
        for (const std::string& name : testsupport::ListFolder(dir / "in")) EXPECT_FALSE(IsTemporaryName(name)) << name;
        for (size_t i = 0; i < originals.size(); ++i) {
            const std::vector<uint8_t> now = testsupport::ReadFile(dir / ("in/p" + std::to_string(i) + ".jpg"));
            EXPECT_TRUE(now == originals[i] || (IsWholeJpeg(now) && now.size() < target)) << i;
        }
    }
}

}  // namespace
