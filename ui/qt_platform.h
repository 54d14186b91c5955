#pragma once
// The Qt side of the services the core is handed: message boxes owned by the program's windows,
// the clipboard and the image-file decoder, and the conversions between Qt's images and paths
// and the core's.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/image_decoder.h"
#include "platform/message_boxes.h"

namespace ui {

// Message boxes that belong to a window of the program (or to none). A test answers them in
// place of a person.
class WindowMessageBoxes {
public:
    virtual ~WindowMessageBoxes() = default;
    // May be called from any thread; `owner` may be null.
    virtual platform::MessageAnswer Show(QWidget* owner, const platform::Message& message) = 0;
};

// Qt's message boxes: title, text, icon and buttons of the style, owned by `owner` while it takes
// input. On the GUI thread the box runs at once; from another thread it runs on the GUI thread
// while the caller waits for the answer.
class QtMessageBoxes : public WindowMessageBoxes {
public:
    platform::MessageAnswer Show(QWidget* owner, const platform::Message& message) override;
};

// The core's view of the boxes of one window: every box it asks for belongs to that window, or to
// none once the window is gone.
class OwnedMessageBoxes : public platform::MessageBoxes {
public:
    OwnedMessageBoxes(WindowMessageBoxes& boxes, QWidget* owner) : boxes_(boxes), owner_(owner) {}
    platform::MessageAnswer Show(const platform::Message& message) override;

private:
    WindowMessageBoxes& boxes_;
    QPointer<QWidget> owner_;
};

// The clipboard through QClipboard, which only the GUI thread may use: a run's calls are carried
// there and wait for their answer.
class QtClipboard : public platform::Clipboard {
public:
    bool HasBitmap() override;
    bool Open() override;
    std::optional<platform::Bitmap> CopyBitmap() override;
    void Close() override;
};

// Image files through QImageReader, at the depth the core expects of the platform decoder.
class QtImageFileDecoder : public platform::ImageFileDecoder {
public:
    std::optional<platform::Bitmap> Decode(const std::string& path) override;
    // Reduced while decoding to the size it is shown at (a JPEG's DCT scaling keeps the full
    // picture out of memory), never enlarged.
    std::optional<Shown> DecodeToShow(const std::string& path, const ShownSize& shown_size) override;
};

// A bitmap as a Qt image, top row first. The fourth byte of a 32-bit bitmap is its alpha when
// `alpha` is set and ignored otherwise. A null image for depths Qt cannot show this way.
QImage ToQImage(const platform::Bitmap& bitmap, bool alpha);
// A Qt image as a bitmap of `bits_per_pixel` (8 grey, 24 or 32 bits), bottom row first.
platform::Bitmap ToBitmap(const QImage& image, int bits_per_pixel);

// Paths cross between the core (bytes, UTF-8) and Qt (QString) through the file-name encoding,
// so that any name on the disk survives the trip.
QString ToQtPath(const std::string& path);
std::string FromQtPath(const QString& path);

// The parent a dialog of `owner` may have: the owner's window while it takes input, otherwise
// none (a child of a disabled window would be disabled too).
QWidget* DialogParentFor(QWidget* owner);

}  // namespace ui
