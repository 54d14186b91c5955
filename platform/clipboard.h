#pragma once
// The system clipboard as the image loader uses it: does it offer a bitmap, open it, copy the
// bitmap out, close it. The front end installs the implementation (Qt's clipboard in the desktop
// program); without one there is no clipboard and it never offers a bitmap.

#include <memory>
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

// Installs the implementation for the whole process and returns the previous one; null restores
// the default, which has no bitmap.
std::shared_ptr<Clipboard> SetClipboardImpl(std::shared_ptr<Clipboard> impl);
// The installed implementation (never null). Holding the result keeps it alive for the call.
std::shared_ptr<Clipboard> CurrentClipboard();

}  // namespace platform
