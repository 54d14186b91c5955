#include "platform/process_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/replacement_file.h"
#include "tests/platform/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::string LinkOf(int fd) {
    std::string target(4096, '\0');
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target.data(), target.size());
    return length < 0 ? std::string("(closed)") : target.substr(0, static_cast<size_t>(length));
}

// With standard error closed, a file opened next would be descriptor 2 and get every message; once
// the process is prepared, messages go to /dev/null and the output holds only its own bytes. A
// descriptor that was open stays as it was.
TEST(ProcessStart, ClosedStandardDescriptorsAreHeldByDevNull) {
    TempDir dir;
    testsupport::WriteText(dir / "input", "kept");
    const testsupport::ChildEnd end = testsupport::InChild([&]() -> std::string {
        const int input = open((dir / "input").c_str(), O_RDONLY);
        if (input < 0 || dup2(input, STDIN_FILENO) != STDIN_FILENO) return "no input";
        close(input);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        platform::PrepareProcess();
        std::string report;
        if (LinkOf(STDIN_FILENO) != dir / "input") report += "stdin is " + LinkOf(STDIN_FILENO) + "; ";
        if (LinkOf(STDOUT_FILENO) != "/dev/null") report += "stdout is " + LinkOf(STDOUT_FILENO) + "; ";
        if (LinkOf(STDERR_FILENO) != "/dev/null") report += "stderr is " + LinkOf(STDERR_FILENO) + "; ";
        platform::ReplacementFile file(dir / "out.jpg", {.ways = {.unnamed_files = false}});
        if (!file.Open()) return report + "not opened";
        if (fileno(file.Stream()) <= STDERR_FILENO) report += "output opened as a standard descriptor; ";
        file.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("picture"), 7));
        std::fputs("a message for the person\n", stderr);
        std::fflush(stderr);
        if (!file.Commit()) return report + "not committed";
        return report;
    });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.report, "");
    EXPECT_EQ(testsupport::ReadText(dir / "out.jpg"), "picture");
}

// Beyond the file-size limit a write fails with EFBIG, which is told, instead of SIGXFSZ ending
// the process without a word; the file that was there stays whole, hard-linked or not.
TEST(ProcessStart, AWriteBeyondTheFileSizeLimitFailsAndIsTold) {
    TempDir dir;
    for (const bool hard_linked : {false, true}) {
        SCOPED_TRACE(hard_linked ? "hard-linked" : "single");
        const std::string path = dir / "photo.jpg";
        testsupport::WriteText(path, "the original");
        if (hard_linked) {
            ASSERT_EQ(link(path.c_str(), (dir / "album.jpg").c_str()), 0);
        }
        const testsupport::ChildEnd end = testsupport::InChild([&]() -> std::string {
            platform::PrepareProcess();
            const rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
            platform::ReplacementFile file(path);
            if (!file.Open()) return "not opened";
            file.Write(std::vector<uint8_t>(100000, 0x55));
            if (file.Commit()) return "committed";
            if (file.Refused() != platform::ReplacementFile::Refusal::WriteFailed) return "not a failed write";
            if (file.Error() != EFBIG) return "error " + std::to_string(file.Error());
            return "";
        });
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.exit_status, 0);
        EXPECT_EQ(end.report, "");
        EXPECT_EQ(testsupport::ReadText(path), "the original");
        EXPECT_EQ(testsupport::ListFolder(dir.Path()).size(), hard_linked ? 2u : 1u);
        unlink((dir / "album.jpg").c_str());
    }
}

}  // namespace
