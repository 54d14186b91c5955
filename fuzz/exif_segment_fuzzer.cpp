// The Exif carry-over on a source file's bytes: the segment is found, measured, copied, its
// orientation read, and spliced into an output file, as the per-image work does in that order.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pipeline/exif_segment.h"
#include "pipeline/output_file.h"

namespace {

std::vector<uint8_t> ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output as WriteJpegOutput promises it: the stream's FF D8, the segment, the rest.
std::vector<uint8_t> Spliced(std::span<const uint8_t> segment, std::span<const uint8_t> stream) {
    std::vector<uint8_t> expected(stream.begin(), stream.begin() + 2);
    expected.insert(expected.end(), segment.begin(), segment.end());
    expected.insert(expected.end(), stream.begin() + 2, stream.end());
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const pipeline::ExifLocation location = pipeline::FindExifSegment(bytes);
    if (!location.header_ok) FUZZ_CHECK(location.offset == 0);

    // Any bytes may be handed to the orientation reader, as a segment read from a damaged file is.
    const int raw_orientation = pipeline::ExifOrientation(bytes);
    FUZZ_CHECK(raw_orientation >= 1 && raw_orientation <= 8);

    if (location.offset == 0) return 0;
    FUZZ_CHECK(location.offset + 1 < size);
    FUZZ_CHECK(bytes[location.offset] == 0xFF && bytes[location.offset + 1] == 0xE1);
    const uint64_t segment_size = pipeline::ExifSegmentSize(bytes, location.offset);
    FUZZ_CHECK(segment_size >= 2 && segment_size <= 65537);
    const std::vector<uint8_t> segment = pipeline::CopyExifSegment(bytes, location.offset, segment_size);
    FUZZ_CHECK(segment.size() == segment_size);
    const int orientation = pipeline::ExifOrientation(segment);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);

    // The source's own bytes stand in for the encoder's stream: they start with FF D8 too.
    const std::string destination = fuzzsupport::ProcessTempDir::Path() + "/output.jpg";
    FUZZ_CHECK(pipeline::WriteJpegOutput(destination, segment, bytes, pipeline::OutputTerms{}).Written());
    FUZZ_CHECK(ReadBack(destination) == Spliced(segment, bytes));
    std::remove(destination.c_str());
    return 0;
}
