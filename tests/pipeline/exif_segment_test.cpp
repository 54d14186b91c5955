/*
 * Exercises the buffer-based Exif functions and the metadata stripper. FindExifSegment walks the
 * JPEG segments from the start-of-image marker and returns an ExifLocation: the offset of an APP1
 * whose identifier is Exif followed by two zero bytes, or 0 if there is none. Its header_ok is
 * false when the buffer does not start with that marker. ExifSegmentSize and CopyExifSegment take
 * that offset in turn, and FindExifSegmentInFile runs the same walk over a file's contents.
 * WithoutExifAndXmp copies a JPEG without its Exif and XMP segments; for a turned picture it puts
 * back an orientation-only Exif segment.
 */
#include "pipeline/exif_segment.h"
#include "pipeline/metadata_strip.h"

#include <gtest/gtest.h>

#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kJfif = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};  // 18 bytes
const Bytes kXmp = {0xFF, 0xE1, 0x00, 0x0C, 'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
const Bytes kScan = {0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6, 0x12, 0x34};
const Bytes kDqt = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01};
// A comment holding what a byte scan would take for an Exif APP1 marker.
const Bytes kComment = {0xFF, 0xFE, 0x00, 0x0C, 0xFF, 0xE1, 0x00, 0x00, 'E', 'x', 'i', 'f', 0, 0};
// A well-formed 10-byte APP1 whose identifier is followed by 'X' and 'Y' instead of two zeros, so
// it must not count as Exif.
const Bytes kExifWithoutZeros = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 'X', 'Y'};

TEST(ExifSegment, Offsets) {
    const Bytes exif = testsupport::ExifSegment(40);
    // Offsets trace the walk: 2 for the start marker alone, 20 after 18 bytes of JFIF, 16 after
    // the 14-byte XMP APP1, and 3 when one fill byte is skipped. A length of 0x7FFF runs past the
    // end and a length of 1 cannot cover its own two bytes, so both end the walk with 0.
    const struct {
        const char* name;
        Bytes bytes;
        uint64_t offset;
    } cases[] = {
        {"right after the start", Concat({kSoi, exif, kScan}), 2},
        {"after an 18-byte JFIF segment", Concat({kSoi, kJfif, exif, kScan}), 20},
        {"XMP APP1 first", Concat({kSoi, kXmp, exif, kScan}), 16},
        {"\"Exif\" in a comment", Concat({kSoi, kComment, kScan, exif}), 0},
        {"identifier without its two zeros", Concat({kSoi, kExifWithoutZeros, kScan}), 0},
        {"length running past the end", Concat({kSoi, {0xFF, 0xE0, 0x7F, 0xFF, 1, 2}, exif}), 0},
        {"length below 2", Concat({kSoi, {0xFF, 0xE0, 0x00, 0x01}, exif}), 0},
        {"no APP1 before the scan", Concat({kSoi, kDqt, kScan, exif}), 0},
        // The scan's header is a sound segment: only the walk's stop at it keeps the segment
        // right after it from being taken.
        {"APP1 right after the scan's header", Concat({kSoi, {0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6}, exif}), 0},
        {"APP1 after a scan of nothing but its header", Concat({kSoi, {0xFF, 0xDA, 0x00, 0x02}, exif}), 0},
        {"truncated, neither", Concat({kSoi, kJfif, {0xFF, 0xDB, 0x00}}), 0},
        {"ends inside the identifier", Concat({kSoi, {0xFF, 0xE1, 0x00, 0x20, 'E', 'x'}}), 0},
        {"fill byte before the marker", Concat({kSoi, {0xFF}, exif, kScan}), 3},
        {"no marker where one must be", Concat({kSoi, {0x00}, exif}), 0},
    };
    for (const auto& c : cases) {
        const pipeline::ExifLocation location = pipeline::FindExifSegment(c.bytes);
        EXPECT_EQ(location.offset, c.offset) << c.name;
        // Every case starts with FF D8, so even the walks that give 0 keep header_ok true.
        EXPECT_TRUE(location.header_ok) << c.name;
    }
}

TEST(ExifSegment, ABadStartIsABadHeader) {
    // The empty buffer counts as a bad start too, because it has no marker at all.
    for (const Bytes& start : {Bytes{0xFF, 0xD9}, Bytes{0x00, 0xD8}, Bytes{0xFF}, Bytes{}}) {
        const pipeline::ExifLocation location = pipeline::FindExifSegment(Concat({start, testsupport::ExifSegment(10)}));
        EXPECT_FALSE(location.header_ok);
        EXPECT_EQ(location.offset, 0u);
    }
    // A file that cannot be read has no segment and no bad header.
    const pipeline::ExifLocation missing = pipeline::FindExifSegmentInFile("/nonexistent/a.jpg");
    EXPECT_TRUE(missing.header_ok);
    EXPECT_EQ(missing.offset, 0u);
    TempDir dir;
    testsupport::WriteFile(dir / "a.jpg", Concat({kSoi, kJfif, testsupport::ExifSegment(10), kScan}));
    // The file walk gives the same offset of 20 as the buffer walk.
    EXPECT_EQ(pipeline::FindExifSegmentInFile(dir / "a.jpg").offset, 20u);
}

TEST(ExifSegment, SizeIsTheLengthFieldPlusTwo) {
    // For example, 0x0010 gives 16 + 2 = 18, the JFIF segment's whole size.
    const struct {
        uint8_t high, low;
        uint64_t size;
    } cases[] = {{0xFF, 0xFF, 65537}, {0x00, 0x10, 18}, {0x01, 0x00, 258}};
    for (const auto& c : cases) {
        EXPECT_EQ(pipeline::ExifSegmentSize(Bytes{0xFF, 0xD8, 0xFF, 0xE1, c.high, c.low, 'E', 'x', 'i', 'f'}, 2), c.size);
    }
}

TEST(ExifSegment, CopyTakesTheSegmentByteForByte) {
    const Bytes source = Concat({kSoi, kJfif, testsupport::ExifSegment(300), kScan});
    const pipeline::ExifLocation location = pipeline::FindExifSegment(source);
    ASSERT_EQ(location.offset, 20u);
    const uint64_t size = pipeline::ExifSegmentSize(source, location.offset);
    ASSERT_EQ(size, 310u);
    // Bytes 20 up to 330 are the 310 bytes of the segment, its marker included.
    EXPECT_EQ(pipeline::CopyExifSegment(source, location.offset, size), Bytes(source.begin() + 20, source.begin() + 330));
}

TEST(ExifSegment, ReadingPastTheEndGivesZeros) {
    const Bytes source = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x'};
    // From offset 2 only 6 bytes remain, so 60 zeros fill the rest of the copy.
    EXPECT_EQ(pipeline::CopyExifSegment(source, 2, 66), Concat({{0xFF, 0xE1, 0x00, 0x40, 'E', 'x'}, Bytes(60, 0)}));
    // An offset past the end gives nothing but zeros, of the requested length.
    EXPECT_EQ(pipeline::CopyExifSegment(source, 100, 3), Bytes(3, 0));
}

}  // namespace

namespace {

// An XMP APP1 built from the namespace identifier, its terminating zero and a packet. The length
// 55 is passed so that the string keeps the zero and the packet behind it, and the length byte
// becomes 55 + 2 = 57.
const Bytes kRealXmp = [] {
    const std::string id("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta>GPS</x:xmpmeta>", 55);
    Bytes segment = {0xFF, 0xE1, 0x00, static_cast<uint8_t>(id.size() + 2)};
    segment.insert(segment.end(), id.begin(), id.end());
    return segment;
}();

// What a copy keeps: every segment and the scan as they are, without Exif and XMP; a turned
// picture keeps its orientation alone, in the old Exif segment's place.
TEST(MetadataStrip, CopiesEverythingButExifAndXmp) {
    const Bytes exif = testsupport::ExifSegment(40);
    const Bytes turned = testsupport::ExifOrientationSegment(6);
    // The end-of-image marker, which each copy must keep after the scan.
    const Bytes tail = {0xFF, 0xD9};
    const struct {
        const char* name;
        Bytes jpeg;
        int orientation;
        Bytes expected;
    } cases[] = {
        {"nothing to leave out", Concat({kSoi, kJfif, kDqt, kScan, tail}), 1, Concat({kSoi, kJfif, kDqt, kScan, tail})},
        {"Exif and XMP", Concat({kSoi, exif, kJfif, kRealXmp, kDqt, kScan, tail}), 1, Concat({kSoi, kJfif, kDqt, kScan, tail})},
        {"a turned picture", Concat({kSoi, kJfif, turned, kRealXmp, kScan, tail}), 6,
         Concat({kSoi, kJfif, pipeline::OrientationOnlyExifSegment(6), kScan, tail})},
        {"fill bytes before a marker", Concat({kSoi, {0xFF, 0xFF}, kDqt, kScan, tail}), 1, Concat({kSoi, kDqt, kScan, tail})},
        {"a comment that looks like Exif", Concat({kSoi, kComment, kScan, exif}), 1, Concat({kSoi, kComment, kScan, exif})},
    };
    for (const auto& c : cases) {
        // Orientation 1 leaves no Exif segment behind. The fill-byte case shows that fill bytes
        // are dropped. The comment case shows that an Exif segment after the scan's header is
        // copied as it is.
        const auto copy = pipeline::WithoutExifAndXmp(c.jpeg, c.orientation);
        // ASSERT rather than EXPECT, because the next line dereferences the copy.
        ASSERT_TRUE(copy) << c.name;
        EXPECT_EQ(*copy, c.expected) << c.name;
    }
    // The one tag is read back as the orientation it keeps.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        EXPECT_EQ(pipeline::ExifOrientation(pipeline::OrientationOnlyExifSegment(orientation)), orientation);
    }
    // Damaged inputs that give no copy: a start marker with nothing after it, a length past the
    // end, and a zero byte where a marker must be.
    for (const Bytes& damaged : {Bytes{0xFF, 0xD8}, Concat({kSoi, {0xFF, 0xE0, 0x7F, 0xFF, 1, 2}}), Concat({kSoi, {0x00, 0x01}})}) {
        EXPECT_FALSE(pipeline::WithoutExifAndXmp(damaged, 1));
    }
}

}  // namespace
