#pragma once
// A JPEG file's picture made ready for its search: straight from the decoder's rows into the
// transform when it stays as stored, otherwise decoded whole, turned upright as its Exif
// orientation says and made grey as asked. Failures are told through the caller's boxes.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/prepared_picture.h"
#include "engine/report.h"
#include "pipeline/searchable_picture.h"
#include "platform/memory.h"

namespace pipeline {

// How a failure is told, as it happens (libjpeg's own message as a codec_error report of its own).
using PictureReports = std::function<void(const engine::Report& report)>;

struct JpegPictureRequest {
    std::span<const uint8_t> bytes;
    std::string source;   // named in the messages
    int orientation = 1;  // Exif's 1 to 8; 1 keeps the picture as stored
    const engine::EncoderOptions& encoder;
    bool grey = false;
    uint64_t max_pixels = 0;
    std::stop_token stop;
};

// None after the failure's report, or silently after a stop.
std::optional<SearchablePicture> DecodeForSearch(const JpegPictureRequest& request, const PictureReports& tell);

// The whole picture, upright and grey as asked; none after its report.
std::optional<engine::PreparedPicture> DecodeWholePicture(const JpegPictureRequest& request,
                                                          const PictureReports& tell);

// Pixels made a picture for the search, grey when asked, with their markers; none after the
// failure's report.
std::optional<engine::PreparedPicture> PrepareForSearch(platform::ByteBuffer samples, uint32_t width, uint32_t height,
                                                        int components, bool grey, engine::PictureMarkers markers,
                                                        const PictureReports& tell);

}  // namespace pipeline
