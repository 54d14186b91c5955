#pragma once
// The system clipboard as the image loader uses it: does it offer a picture, open it, copy the
// picture out, close it. The desktop program hands its Qt clipboard to the loaders that need one.

#include <optional>

#include "platform/bitmap.h"

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Whether the clipboard holds a picture at all (text alone is not one).
    virtual bool HasBitmap() = 0;
    // Takes the clipboard for reading; false when another program holds it or it cannot be reached.
    virtual bool Open() = 0;
    // Between Open and Close: a copy of the picture at the display's depth (32 bits, or 16 on a
    // 16-bit display), bottom row first; none when the clipboard will not give it.
    virtual std::optional<Bitmap> CopyBitmap() = 0;
    virtual void Close() = 0;
};

}  // namespace platform
