#pragma once
// Turns a pixel buffer into a JPEG stream through libjpeg with every coding option of the
// settings applied: into a caller's buffer (a trial of the quality search, which only measures)
// or into a file (the chosen result).

#include <cstdint>
#include <string>

#include "engine/image_info.h"
#include "engine/run_records.h"
#include "platform/memory.h"

namespace engine {

// The rows libjpeg is handed: the caller's RGB pixels in place, or for a grayscale job a grey copy.
struct EncoderInput {
    const uint8_t* rows = nullptr;
    int components = 0;
    platform::ByteBuffer grey;  // owns the grey copy when there is one
};

// Builds the rows for `image`; false when pixels are absent, a dimension is 0, or the grey copy
// cannot be allocated (then the out-of-memory box has been shown, owned by the handle's window).
bool PrepareEncoderInput(const CodecHandle& handle, const uint8_t* pixels, const ImageInfo& image,
                         EncoderInput& input);

// The grey value of one pixel: (0.587 G + 0.299 R) + 0.114 B in double precision, truncated.
uint8_t GreyValue(uint8_t red, uint8_t green, uint8_t blue);

// Compresses into buffer[0, capacity); `size` receives the full length of the stream (which may
// exceed the capacity: the excess is counted, never written). Written only on success.
bool CompressToMemory(const CodecHandle& handle, const uint8_t* pixels, uint8_t* buffer, uint64_t capacity,
                      uint64_t& size, const SettingsPair& settings, const JobContext& job);

// The same, on rows already prepared; the quality search uses it so that its trials allocate nothing.
bool CompressPreparedToMemory(const EncoderInput& input, uint8_t* buffer, uint64_t capacity, uint64_t& size,
                              const SettingsPair& settings, const JobContext& job);

// Writes the stream that CompressToMemory measures for the same arguments to `path`. An existing
// file is replaced only once the new stream is complete; on any failure it stays as it was.
bool CompressToFile(const CodecHandle& handle, const std::string& path, const uint8_t* pixels,
                    const SettingsPair& settings, const JobContext& job);

// A quantisation step as libjpeg may take it: 1..65535.
unsigned int ClampQuantStep(int32_t value);

}  // namespace engine
