#include "pipeline/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process_start.h"
#include "tests/platform/child_process.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

TEST(OutputFile, TheExifSegmentGoesRightAfterTheStartOfImage) {
    TempDir dir;
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16));
    const Bytes segment = testsupport::ExifSegment(300);
    ASSERT_TRUE(pipeline::WriteJpegOutput(dir / "out.jpg", segment, stream, pipeline::OutputTerms{}).Written());
    Bytes expected = {0xFF, 0xD8};
    expected.insert(expected.end(), segment.begin(), segment.end());
    expected.insert(expected.end(), stream.begin() + 2, stream.end());
    EXPECT_EQ(testsupport::ReadFile(dir / "out.jpg"), expected);

    ASSERT_TRUE(pipeline::WriteJpegOutput(dir / "plain.jpg", {}, stream, pipeline::OutputTerms{}).Written());
    EXPECT_EQ(testsupport::ReadFile(dir / "plain.jpg"), stream);
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), (std::vector<std::string>{"out.jpg", "plain.jpg"}));
}

// The umask of one test, given back on every way out.
class UmaskForTest {
public:
    explicit UmaskForTest(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskForTest() { umask(previous_); }
    UmaskForTest(const UmaskForTest&) = delete;
    UmaskForTest& operator=(const UmaskForTest&) = delete;

private:
    mode_t previous_;
};

// The mode is given to the new file, not asked for at its making: under the usual umask 022,
// modes that the umask would narrow (group writing) come through whole.
TEST(OutputFile, ReplacesAnExistingFileAndKeepsItsMode) {
    const UmaskForTest umask_for_test(022);
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    for (const mode_t mode : {0664, 0666, 0640}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        testsupport::WriteText(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(pipeline::WriteJpegOutput(path, {}, stream, pipeline::OutputTerms{}).Written());
        EXPECT_EQ(testsupport::ReadFile(path), stream);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

TEST(OutputFile, AFailedWriteLeavesWhatWasThereAndNoLitter) {
    TempDir dir;
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    // A missing folder: nothing is created.
    EXPECT_FALSE(pipeline::WriteJpegOutput(dir / "missing/out.jpg", {}, stream, pipeline::OutputTerms{}).Written());
    // A folder in the way: it is no file to replace, and stays as it was.
    ASSERT_EQ(mkdir((dir / "taken.jpg").c_str(), 0755), 0);
    testsupport::WriteText(dir / "taken.jpg/inside", "kept");
    EXPECT_FALSE(pipeline::WriteJpegOutput(dir / "taken.jpg", {}, stream, pipeline::OutputTerms{}).Written());
    EXPECT_EQ(testsupport::ReadText(dir / "taken.jpg/inside"), "kept");
    // A stream too short to hold its start-of-image marker is not written over the user's file.
    testsupport::WriteText(dir / "photo.jpg", "the user's photograph");
    EXPECT_FALSE(pipeline::WriteJpegOutput(dir / "photo.jpg", {}, Bytes{0xFF}, pipeline::OutputTerms{}).Written());
    EXPECT_EQ(testsupport::ReadText(dir / "photo.jpg"), "the user's photograph");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), (std::vector<std::string>{"photo.jpg", "taken.jpg"}));
}

TEST(OutputFile, AReadOnlyFileIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    testsupport::WriteText(path, "the user's photograph");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    EXPECT_EQ(pipeline::WriteJpegOutput(path, {}, stream, pipeline::OutputTerms{}).refusal,
              pipeline::OutputRefusal::ReadOnlyDestination);
    EXPECT_EQ(testsupport::ReadText(path), "the user's photograph");
}

// The caller learns why an output was not written, with the system's error number where a call
// failed, so that the person can be told the cause.
TEST(OutputFile, ARefusalSaysWhyWithTheSystemsErrorNumber) {
    TempDir dir;
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    testsupport::WriteText(dir / "read-only.jpg", "kept");
    ASSERT_EQ(chmod((dir / "read-only.jpg").c_str(), 0444), 0);
    testsupport::WriteText(dir / "taken.jpg", "kept");
    testsupport::WriteText(dir / "input.jpg", "as read");
    const std::optional<platform::FileVersion> read = platform::VersionOf(dir / "input.jpg");
    testsupport::WriteText(dir / "input.jpg", "changed since");
    ASSERT_EQ(mkfifo((dir / "fifo.jpg").c_str(), 0644), 0);
    const struct {
        std::string name;
        pipeline::OutputTerms terms;
        pipeline::OutputRefusal refusal;
        int error;
    } cases[] = {
        {"missing/out.jpg", {}, pipeline::OutputRefusal::CannotCreate, ENOENT},
        {"read-only.jpg", {}, pipeline::OutputRefusal::ReadOnlyDestination, EACCES},
        {"fifo.jpg", {}, pipeline::OutputRefusal::NotRegularFile, 0},
        {"taken.jpg", {.new_file_only = true}, pipeline::OutputRefusal::DestinationExists, EEXIST},
        {"input.jpg", {.replacing = read}, pipeline::OutputRefusal::DestinationChanged, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The FIFO is not read: that would wait for a writer.
        const bool readable = c.refusal != pipeline::OutputRefusal::NotRegularFile;
        const std::string before = readable ? testsupport::ReadText(dir / c.name) : "";
        const pipeline::OutputResult result = pipeline::WriteJpegOutput(dir / c.name, {}, stream, c.terms);
        EXPECT_FALSE(result.Written());
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.error, c.error);
        if (readable) {
            EXPECT_EQ(testsupport::ReadText(dir / c.name), before);
        }
    }
    EXPECT_EQ(testsupport::ListFolder(dir.Path()),
              (std::vector<std::string>{"fifo.jpg", "input.jpg", "read-only.jpg", "taken.jpg"}));
}

// An input written in its own place while it is still the file read, with the times asked for.
TEST(OutputFile, AnUnchangedInputIsReplacedInItsPlace) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    const Bytes original = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16), {.quality = 95});
    testsupport::WriteFile(path, original);
    const Bytes copy = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16), {.quality = 50});
    const platform::FileTimes times{{1300000000, 0}, {1400000000, 0}};
    const pipeline::OutputResult result =
        pipeline::WriteCopyOutput(path, copy, {.times = times, .replacing = platform::VersionOf(path)});
    EXPECT_TRUE(result.Written());
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(testsupport::ReadFile(path), copy);
    EXPECT_EQ(platform::ReadFileTimes(path)->modified.tv_sec, times.modified.tv_sec);
}

// A write beyond the file-size limit is told as EFBIG, and the process goes on.
TEST(OutputFile, AFailedWriteCarriesItsErrorNumber) {
    TempDir dir;
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(64, 64, 6), {.quality = 100});
    const testsupport::ChildEnd end = testsupport::InChild([&]() -> std::string {
        platform::PrepareProcess();
        const rlimit limit{512, 512};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
        const pipeline::OutputResult result = pipeline::WriteJpegOutput(dir / "out.jpg", {}, stream, pipeline::OutputTerms{});
        if (result.refusal != pipeline::OutputRefusal::WriteFailed) return "not a failed write";
        return result.error == EFBIG ? "" : "error " + std::to_string(result.error);
    });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.report, "");
    EXPECT_TRUE(testsupport::ListFolder(dir.Path()).empty());
}

}  // namespace
