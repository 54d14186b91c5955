#include "ui/qt_platform.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include "platform/beep.h"
#include "ui/gui_thread.h"
#include "ui/qt_window.h"

namespace ui {

QString ToQtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string FromQtPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QWidget* DialogParentFor(platform::WindowHandle owner) {
    QWidget* widget = WidgetFor(owner);
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    return window->isEnabled() ? window : nullptr;
}

void InstallQtBeep() {
    platform::SetBeepImpl([](platform::BeepKind) {
        if (OnGuiThread()) {
            QApplication::beep();
        } else if (QCoreApplication* app = QCoreApplication::instance()) {
            // Nobody waits for a sound.
            QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
        }
    });
}

void InstallQtPlatform() {
    InstallQtMessageBoxes();
    InstallQtClipboard();
    InstallQtImageDecoder();
    InstallQtFolderBrowser();
    InstallQtBeep();
}

}  // namespace ui
