#pragma once
// The platform's own image decoder, which the preview uses for a JPEG file (Qt's image reader in
// the desktop program). The front end hands it to the image loader that draws the preview.

#include <cstdint>
#include <functional>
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

    // The picture as a preview shows it: `shown_size` gives the size in pixels at which a picture
    // of a given (upright) size is shown. A decoder that can reduce while decoding delivers no
    // more pixels than that (a large photograph then never exists at full size in memory), and
    // says the picture's own size beside them. By default the whole picture.
    struct Size {
        uint32_t width = 0;
        uint32_t height = 0;
    };
    struct Shown {
        Bitmap bitmap;
        Size own;  // of the picture itself, upright
    };
    using ShownSize = std::function<Size(Size own)>;
    virtual std::optional<Shown> DecodeToShow(const std::string& path, const ShownSize& /*shown_size*/) {
        std::optional<Bitmap> bitmap = Decode(path);
        if (!bitmap) return std::nullopt;
        const Size own{bitmap->width, bitmap->height};
        return Shown{std::move(*bitmap), own};
    }
};

}  // namespace platform
