// tessavo: the desktop program.

#include <QApplication>
#include <cstdio>

#include "platform/process_start.h"
#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/translations.h"

namespace {

void Name() {
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSAVO_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
    platform::PrepareProcess();
    // The command line is read before any window system is reached, so that --help and --version
    // work without a display.
    ui::DesktopCommandLine line;
    {
        QCoreApplication reader(argc, argv);
        Name();
        ui::InstallJapaneseTranslations(reader);
        line = ui::ReadDesktopCommandLine(QCoreApplication::arguments());
    }
    if (line.action == ui::DesktopCommandLine::Action::Print) {
        std::fputs(line.text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (line.action == ui::DesktopCommandLine::Action::Refuse) {
        std::fputs(line.text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    QApplication application(argc, argv);
    Name();
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tessavo.Tessavo"));
    ui::InstallJapaneseTranslations(application);
    ui::Application tessavo;
    QStringList arguments{QCoreApplication::arguments().constFirst()};
    if (line.input) arguments << *line.input;
    return tessavo.Run(arguments);
}
