#pragma once
// The platform's own image decoder, which the preview uses for a JPEG file (Qt's image reader in
// the desktop program). The front end hands it to the image loader that draws the preview.

#include <optional>
#include <string>

#include "platform/bitmap.h"

namespace platform {

class ImageFileDecoder {
public:
    virtual ~ImageFileDecoder() = default;
    // The picture at the depth the decoder delivers it: 24 bits for a colour JPEG, 8 for a grey
    // one (each byte a grey level, no colour table), 32 for a picture with alpha (the fourth byte
    // is then its alpha, not premultiplied); rows bottom first as in every Bitmap. None when the
    // file cannot be read.
    virtual std::optional<Bitmap> Decode(const std::string& path) = 0;
};

}  // namespace platform
