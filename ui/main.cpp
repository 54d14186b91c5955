// tessavo: the desktop program.

#include <QApplication>

#include "platform/process_start.h"
#include "ui/application.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
    platform::PrepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tessavo.Tessavo"));
    ui::InstallJapaneseTranslations(application);
    ui::Application tessavo;
    return tessavo.Run(QApplication::arguments());
}
