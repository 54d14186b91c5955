#pragma once
// A JPEG file's picture made ready for its search: straight from the decoder's rows into the
// transform when it stays as stored, otherwise decoded whole, turned upright as its Exif
// orientation says and made grey as asked. A failure comes back as its report (libjpeg's own
// message in its detail), a stop as a report of its own.

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/prepared_picture.h"
#include "engine/report.h"
#include "engine/result.h"
#include "engine/searchable_picture.h"

namespace engine {

struct JpegPictureRequest {
    std::span<const uint8_t> bytes;
    std::string source;   // named in the messages
    int orientation = 1;  // Exif's 1 to 8; 1 keeps the picture as stored
    const EncoderOptions& encoder;
    bool grey = false;
    uint64_t max_pixels = 0;
    std::stop_token stop;
    // Told what the picture loses on the way (a colour profile whose pieces make no whole); may
    // be null.
    Reports* reports = nullptr;
};

Result<SearchablePicture> DecodeForSearch(const JpegPictureRequest& request);

// The whole picture, upright and grey as asked.
Result<PreparedPicture> DecodeWholePicture(const JpegPictureRequest& request);

}  // namespace engine
