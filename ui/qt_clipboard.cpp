// The clipboard through QClipboard, which only the GUI thread may use: a clipboard job's calls
// are carried there and wait for their answer.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/clipboard.h"
#include "ui/gui_thread.h"
#include "ui/qt_platform.h"

namespace ui {
namespace {

class QtClipboard : public platform::Clipboard {
public:
    bool HasBitmap() override {
        return RunOnGuiThread([] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data != nullptr && data->hasImage();
        });
    }
    // Qt's clipboard needs no opening; it is there while the application is.
    bool Open() override { return RunOnGuiThread([] { return QGuiApplication::clipboard() != nullptr; }); }
    std::optional<platform::Bitmap> CopyBitmap() override {
        return RunOnGuiThread([]() -> std::optional<platform::Bitmap> {
            const QImage image = QGuiApplication::clipboard()->image();
            if (image.isNull()) return std::nullopt;
            // The display's depth: 32 bits, the fourth byte unused.
            return ToBitmap(image, 32);
        });
    }
    void Close() override {}
};

}  // namespace

void InstallQtClipboard() { platform::SetClipboardImpl(std::make_shared<QtClipboard>()); }

}  // namespace ui
