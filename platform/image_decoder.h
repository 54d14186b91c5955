#pragma once
// The platform's own image decoder, which the preview uses for a JPEG file (Qt's image reader in
// the desktop program). The front end installs it; without one every file fails to decode.

#include <functional>
#include <optional>
#include <string>

#include "platform/bitmap.h"

namespace platform {

// The picture at the depth the decoder delivers it: 24 bits for a colour JPEG, 8 for a grey one
// (each byte a grey level, no colour table), 32 for a picture with alpha (the fourth byte is then
// its alpha, not premultiplied); rows bottom first as in every Bitmap. None when the file cannot be read.
using ImageDecoderImpl = std::function<std::optional<Bitmap>(const std::string& path)>;

// Installs the decoder and returns the previous one; an empty function restores the default.
ImageDecoderImpl SetImageDecoderImpl(ImageDecoderImpl impl);
std::optional<Bitmap> DecodeImageFile(const std::string& path);

}  // namespace platform
