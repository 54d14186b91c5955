#pragma once
// Decodes a JPEG stream held in memory into the samples a picture is prepared from: R, G, B bytes
// for a colour stream (CMYK and YCCK turned into real colours), one grey byte a pixel for a grey
// one; rows top to bottom, no padding. The source's JFIF density and colour profile come with it.
// The stream is outside input: its size is checked against a pixel limit before anything is
// allocated for it, its scans are counted, damaged data ends the decoding, and a stop ends it
// at once. Failures come back with their reason; nothing is shown here.

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

#include "engine/picture_markers.h"
#include "engine/pixel_limit.h"
#include "platform/memory.h"

namespace engine {

// A progressive photograph has about ten scans; tens of thousands only cost time.
inline constexpr int kScanLimit = 1000;

struct DecodeLimits {
    uint64_t max_pixels = kDefaultPixelLimit;
    int max_scans = kScanLimit;
    std::stop_token stop;
};

struct DecodedPicture {
    enum class Failure {
        None,
        Codec,         // libjpeg refused the stream (codec_message says why)
        Damaged,       // cut short or corrupt (codec_message holds libjpeg's warning)
        TooLarge,      // more pixels than the limit (width and height are known)
        TooManyScans,  // more scans than the limit
        OutOfMemory,
        Stopped,
        Declined,  // the row receiver of DecodeJpegRows ended the decoding (its reason is its own)
    };

    Failure failure = Failure::None;
    std::string codec_message;
    // Known as soon as libjpeg has read the header, so a picture too large for memory still
    // reports its size.
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;  // 3: R, G, B; 1: grey
    platform::ByteBuffer samples;
    // As the source has them: its JFIF density, and its colour profile whatever it is (none from
    // a CMYK source, whose inks are turned into R, G, B).
    PictureMarkers markers;
    // The source's profile came in pieces that make no whole: it is left out.
    bool profile_incomplete = false;

    bool ok() const { return failure == Failure::None && samples != nullptr; }
};

DecodedPicture DecodeJpeg(const uint8_t* data, size_t size, const DecodeLimits& limits = {});

// Takes the decoded rows as they come, for a caller that keeps no whole picture. Neither call may
// throw; returning false ends the decoding as Declined.
class DecodedRows {
public:
    virtual ~DecodedRows() = default;
    // Once the header is read: the size, the samples per pixel (3: R, G, B; 1: grey) and the
    // source's markers.
    virtual bool Begin(uint32_t width, uint32_t height, int components, const PictureMarkers& markers) = 0;
    // `count` packed rows, continuing from the last call, top to bottom.
    virtual bool Rows(const uint8_t* rows, uint32_t count) = 0;
};

// DecodeJpeg with the rows handed to `rows` a few at a time instead of kept: the result has no
// samples, and is whole when its failure is None.
DecodedPicture DecodeJpegRows(const uint8_t* data, size_t size, DecodedRows& rows, const DecodeLimits& limits = {});

}  // namespace engine
