#include "pipeline/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

TEST(OutputFile, TheExifSegmentGoesRightAfterTheStartOfImage) {
    TempDir dir;
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16));
    const Bytes segment = testsupport::ExifSegment(300);
    ASSERT_EQ(pipeline::OutputWrite::Written, pipeline::WriteJpegOutput(dir / "out.jpg", segment, stream));
    Bytes expected = {0xFF, 0xD8};
    expected.insert(expected.end(), segment.begin(), segment.end());
    expected.insert(expected.end(), stream.begin() + 2, stream.end());
    EXPECT_EQ(testsupport::ReadFile(dir / "out.jpg"), expected);

    ASSERT_EQ(pipeline::OutputWrite::Written, pipeline::WriteJpegOutput(dir / "plain.jpg", {}, stream));
    EXPECT_EQ(testsupport::ReadFile(dir / "plain.jpg"), stream);
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), (std::vector<std::string>{"out.jpg", "plain.jpg"}));
}

TEST(OutputFile, ReplacesAnExistingFileAndKeepsItsMode) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    testsupport::WriteText(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    ASSERT_EQ(pipeline::OutputWrite::Written, pipeline::WriteJpegOutput(path, {}, stream));
    EXPECT_EQ(testsupport::ReadFile(path), stream);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(OutputFile, AFailedWriteLeavesWhatWasThereAndNoLitter) {
    TempDir dir;
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    // A missing folder: nothing is created.
    EXPECT_EQ(pipeline::OutputWrite::Failed, pipeline::WriteJpegOutput(dir / "missing/out.jpg", {}, stream));
    // A folder in the way: the rename fails and the folder stays as it was.
    ASSERT_EQ(mkdir((dir / "taken.jpg").c_str(), 0755), 0);
    testsupport::WriteText(dir / "taken.jpg/inside", "kept");
    EXPECT_EQ(pipeline::OutputWrite::Failed, pipeline::WriteJpegOutput(dir / "taken.jpg", {}, stream));
    EXPECT_EQ(testsupport::ReadText(dir / "taken.jpg/inside"), "kept");
    // A stream too short to hold its start-of-image marker is not written over the user's file.
    testsupport::WriteText(dir / "photo.jpg", "the user's photograph");
    EXPECT_EQ(pipeline::OutputWrite::Failed, pipeline::WriteJpegOutput(dir / "photo.jpg", {}, Bytes{0xFF}));
    EXPECT_EQ(testsupport::ReadText(dir / "photo.jpg"), "the user's photograph");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), (std::vector<std::string>{"photo.jpg", "taken.jpg"}));
}

TEST(OutputFile, AReadOnlyFileIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    testsupport::WriteText(path, "the user's photograph");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const Bytes stream = testsupport::EncodeJpeg(testsupport::PhotoLike(8, 8));
    EXPECT_EQ(pipeline::WriteJpegOutput(path, {}, stream), pipeline::OutputWrite::ReadOnly);
    EXPECT_EQ(testsupport::ReadText(path), "the user's photograph");
}

}  // namespace
