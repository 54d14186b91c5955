// tessavo: the desktop program.

#include <QApplication>

#include "ui/qt_platform.h"
#include "ui/tessavo_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    ui::InstallQtPlatform();
    ui::CTessavoApp tessavo;
    return tessavo.Run(QApplication::arguments());
}
