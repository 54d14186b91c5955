// tessavo: the desktop program.

#include <QApplication>

#include "ui/application.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    ui::Application tessavo;
    return tessavo.Run(QApplication::arguments());
}
