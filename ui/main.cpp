// tessavo: the desktop program.

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>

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
    // The language: the settings file's Language key, then the user's UI languages.
    const QString language_setting = ui::LanguageSetting(QDir::currentPath().toStdString());
    ui::DesktopCommandLine line;
    {
        QCoreApplication reader(argc, argv);
        Name();
        const std::unique_ptr<translations::Language> language = ui::LoadDesktopLanguage(language_setting);
        const ui::LanguageInUse in_use(*language);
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
    const std::unique_ptr<translations::Language> language = ui::LoadDesktopLanguage(language_setting);
    const ui::LanguageInUse in_use(*language);
    ui::Application tessavo;
    QStringList arguments{QCoreApplication::arguments().constFirst()};
    if (line.input) arguments << *line.input;
    return tessavo.Run(arguments);
}
