#pragma once
// The Qt implementations of the platform interfaces that the core calls: message boxes, the
// clipboard, the image-file decoder, the folder browser and the beep. The desktop program
// installs them all at start-up; a test may install some and keep its recorder for the rest.

#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/message_box.h"
#include "platform/window.h"

class QWidget;

namespace ui {

void InstallQtMessageBoxes();
void InstallQtClipboard();
void InstallQtImageDecoder();
void InstallQtFolderBrowser();
void InstallQtBeep();
// All of the above.
void InstallQtPlatform();

// A message box: title, text, icon and buttons of the style, owned by the window of `owner` when
// it is there. On the GUI thread it runs at once; from another thread it runs on the GUI thread
// while the caller waits for the answer.
platform::MessageAnswer ShowQtMessageBox(platform::WindowHandle owner, const std::string& text,
                                         const std::string& title, platform::MessageStyle style);

// The picture of an image file at the depth the core expects of the platform decoder.
std::optional<platform::Bitmap> DecodeImageFileWithQt(const std::string& path);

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
QWidget* DialogParentFor(platform::WindowHandle owner);

}  // namespace ui
