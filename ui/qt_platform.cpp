#include "ui/qt_platform.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/gui_thread.h"

namespace ui {

QString ToQtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string FromQtPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QWidget* DialogParentFor(QWidget* owner) {
    if (!owner) return nullptr;
    QWidget* window = owner->window();
    return window->isEnabled() ? window : nullptr;
}

platform::MessageAnswer OwnedMessageBoxes::Show(const platform::Message& message) {
    // The owner is looked at on the GUI thread only: it may go away meanwhile.
    QPointer<QWidget> owner = owner_;
    return boxes_.Show(RunOnGuiThread([&] { return owner.data(); }), message);
}

bool QtClipboard::HasBitmap() {
    return RunOnGuiThread([] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && data->hasImage();
    });
}

// Qt's clipboard needs no opening; it is there while the application is.
bool QtClipboard::Open() { return RunOnGuiThread([] { return QGuiApplication::clipboard() != nullptr; }); }

std::optional<platform::Bitmap> QtClipboard::CopyBitmap() {
    return RunOnGuiThread([]() -> std::optional<platform::Bitmap> {
        const QImage image = QGuiApplication::clipboard()->image();
        if (image.isNull()) return std::nullopt;
        // The display's depth: 32 bits, the fourth byte unused.
        return ToBitmap(image, 32);
    });
}

void QtClipboard::Close() {}

}  // namespace ui
