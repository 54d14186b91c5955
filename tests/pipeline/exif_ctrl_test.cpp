/*
 * Exercises CExifCtrl, which works on JPEG files by path. FindExif gives the byte offset of an
 * Exif APP1 segment, GetExifSize reads that segment's length field, ReadExif copies the segment
 * into a caller's buffer, and WriteExif splices a buffer into another file right after its
 * start-of-image marker. The calls go in that order, each offset and size feeding the next, as the
 * splice test shows. Offset 0 stands for no segment. A file that does not begin with the
 * start-of-image marker gets 0 and one warning box, which a MessageRecorder captures; a file that
 * cannot be opened gets 0 and no box.
 */
#include "pipeline/exif_ctrl.h"

#include <gtest/gtest.h>

#include "platform/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

// The exact warning text FindExif must show when the file's first two bytes are not the
// start-of-image marker.
constexpr const char* kHeaderMessage = "Jpegヘッダ情報が異常なためExif処理に失敗しました";

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Hand-built segments. Each holds its marker, then a big-endian length that counts itself but not
// the marker, then the rest of its bytes: JFIF length 16 gives 18 bytes in all, and DQT length 4
// gives 6. kScan adds two bytes of data after its 10-byte header.
const Bytes kSoi = {0xFF, 0xD8};
const Bytes kJfif = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};  // 18 bytes
const Bytes kXmp = {0xFF, 0xE1, 0x00, 0x0C, 'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
const Bytes kScan = {0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6, 0x12, 0x34};
const Bytes kDqt = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01};

TEST(ExifCtrl, FindExifOffsets) {
    const Bytes exif = testsupport::ExifSegment(40);
    // Offset 20 is the 2-byte start marker plus the 18-byte JFIF segment. CExifCtrl gives 0 when
    // the first APP1 is XMP, when a fill byte stands before the marker, and when the data ends
    // inside the identifier.
    const struct {
        const char* name;
        Bytes bytes;
        uint64_t offset;
    } cases[] = {
        {"right after the start", Concat({kSoi, exif, kScan}), 2},
        {"after an 18-byte JFIF segment", Concat({kSoi, kJfif, exif, kScan}), 20},
        {"XMP APP1 first", Concat({kSoi, kXmp, exif, kScan}), 0},
        {"no APP1 before the scan", Concat({kSoi, kDqt, kScan, exif}), 0},
        {"truncated, neither", Concat({kSoi, kJfif, {0xFF, 0xDB, 0x00}}), 0},
        {"ends inside the identifier", Concat({kSoi, {0xFF, 0xE1, 0x00, 0x20, 'E', 'x'}}), 0},
        {"fill byte hides the marker", Concat({kSoi, {0xFF}, exif, kScan}), 0},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, made before the call, so that the emptiness check below
        // sees only this case's messages.
        platform::MessageRecorder recorder;
        TempDir dir;
        testsupport::WriteFile(dir / "a.jpg", c.bytes);
        EXPECT_EQ(pipeline::CExifCtrl({}).FindExif(dir / "a.jpg"), c.offset) << c.name;
        EXPECT_TRUE(recorder.Messages().empty()) << c.name;
    }
}

TEST(ExifCtrl, ABadStartShowsTheHeaderMessage) {
    // Three starts that are not FF D8: the end-of-image marker, a wrong first byte, and a file cut
    // after one byte.
    for (const Bytes& start : {Bytes{0xFF, 0xD9}, Bytes{0x00, 0xD8}, Bytes{0xFF}}) {
        platform::MessageRecorder recorder;
        TempDir dir;
        testsupport::WriteFile(dir / "a.jpg", Concat({start, testsupport::ExifSegment(10)}));
        EXPECT_EQ(pipeline::CExifCtrl(platform::WindowHandle{7}).FindExif(dir / "a.jpg"), 0u);
        const auto messages = recorder.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, kHeaderMessage);
        EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
        // The box is owned by the window handle that was passed to the constructor.
        EXPECT_EQ(messages[0].owner, (platform::WindowHandle{7}));
    }
    platform::MessageRecorder recorder;
    // A path that cannot be opened gives 0 without any message, so an unreadable file is not
    // reported as a bad header.
    EXPECT_EQ(pipeline::CExifCtrl({}).FindExif("/nonexistent/a.jpg"), 0u);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(ExifCtrl, SegmentSizeIsTheLengthFieldPlusTwo) {
    TempDir dir;
    // Size is the big-endian length field plus the two marker bytes: 0xFFFF gives 65535 + 2 =
    // 65537, and 0x0100 gives 256 + 2 = 258, even though the file ends long before that.
    const struct {
        uint8_t high, low;
        uint64_t size;
    } cases[] = {{0xFF, 0xFF, 65537}, {0x00, 0x10, 18}, {0x01, 0x00, 258}};
    for (const auto& c : cases) {
        testsupport::WriteFile(dir / "a.jpg", {0xFF, 0xD8, 0xFF, 0xE1, c.high, c.low, 'E', 'x', 'i', 'f'});
        EXPECT_EQ(pipeline::CExifCtrl({}).GetExifSize(dir / "a.jpg", 2), c.size);
    }
}

TEST(ExifCtrl, WriteExifSplicesTheSegmentAfterTheStartOfImage) {
    TempDir dir;
    const Bytes source = Concat({kSoi, kJfif, testsupport::ExifSegment(300), kScan});
    testsupport::WriteFile(dir / "source.jpg", source);
    const Bytes output = testsupport::EncodeJpeg(testsupport::PhotoLike(16, 16));
    testsupport::WriteFile(dir / "out.jpg", output);

    const pipeline::CExifCtrl exif({});
    const uint64_t offset = exif.FindExif(dir / "source.jpg");
    const uint64_t size = exif.GetExifSize(dir / "source.jpg", offset);
    ASSERT_EQ(offset, 20u);
    ASSERT_EQ(size, 310u);
    Bytes segment(size, 0);
    exif.ReadExif(segment.data(), dir / "source.jpg", offset, size);
    EXPECT_TRUE(std::equal(segment.begin(), segment.end(), source.begin() + 20));
    // out.jpg is changed in place. It must keep its own start marker, then hold the copied
    // segment, then the rest of the encoded picture after its first two bytes.
    exif.WriteExif(segment.data(), dir / "out.jpg", size);

    const Bytes written = testsupport::ReadFile(dir / "out.jpg");
    EXPECT_EQ(written, Concat({kSoi, segment, Bytes(output.begin() + 2, output.end())}));
    // No temporary or backup file may be left beside the two files.
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), (std::vector<std::string>{"out.jpg", "source.jpg"}));
}

TEST(ExifCtrl, ReadingPastTheEndLeavesTheRestOfTheBuffer) {
    TempDir dir;
    testsupport::WriteFile(dir / "a.jpg", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x'});
    // Only 6 bytes exist from offset 2 to the end of the 8-byte file, so the other 60 of the 66
    // asked for keep the zeros the buffer started with.
    Bytes buffer(66, 0);
    pipeline::CExifCtrl({}).ReadExif(buffer.data(), dir / "a.jpg", 2, 66);
    EXPECT_EQ(buffer, Concat({{0xFF, 0xE1, 0x00, 0x40, 'E', 'x'}, Bytes(60, 0)}));
}

TEST(ExifCtrl, WriteExifWithoutAnOutputCreatesNothing) {
    TempDir dir;
    const Bytes segment = testsupport::ExifSegment(10);
    // The output file does not exist, and WriteExif must not create it.
    pipeline::CExifCtrl({}).WriteExif(segment.data(), dir / "missing.jpg", segment.size());
    EXPECT_TRUE(testsupport::ListFolder(dir.Path()).empty());
}

}  // namespace
