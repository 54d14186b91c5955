// tessavo: the desktop program.

#include <QApplication>

#include "ui/qt_platform.h"
#include "ui/tessavo_app.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    ui::InstallJapaneseTranslations(application);
    ui::InstallQtPlatform();
    ui::CTessavoApp tessavo;
    return tessavo.Run(QApplication::arguments());
}
