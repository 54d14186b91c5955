/*
 * Parses the desktop command line with QCommandLineParser into one DesktopCommandLine. A parse
 * error becomes Refuse with the parser's error text; --help, --help-all or --version becomes Print
 * with the text to show; otherwise the action stays Open, with the first positional argument as
 * the input.
 */
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "ui/translations.h"

namespace ui {

namespace {

// These texts are only marked for translation here; Tr translates them under the same context when
// the parser is set up.
constexpr const char* kDescription =
    QT_TRANSLATE_NOOP("DesktopCommandLine",
                      "Jpegファイルを目的サイズ以下になる一番高品質な圧縮率で保存し直します\n"
                      "画像ファイルかフォルダを指定すると、それを読み込んだ状態で起動します");
constexpr const char* kInputName = QT_TRANSLATE_NOOP("DesktopCommandLine", "画像");
constexpr const char* kInputDescription = QT_TRANSLATE_NOOP("DesktopCommandLine", "読み込む画像ファイルまたはフォルダ");

}  // namespace

DesktopCommandLine ReadDesktopCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(Tr("DesktopCommandLine", kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(Tr("DesktopCommandLine", kInputName), Tr("DesktopCommandLine", kInputDescription),
                                 Tr("DesktopCommandLine", "[画像]"));
    DesktopCommandLine line;
    // Checked before help and version, so an unknown option refuses even when --help is given with
    // it.
    if (!parser.parse(arguments)) {
        line.action = DesktopCommandLine::Action::Refuse;
        // A newline is appended so that the printed message ends its line.
        line.text = parser.errorText() + QStringLiteral("\n");
        return line;
    }
    // Qt adds --help-all beside --help; the window has no options of Qt's to tell about.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.action = DesktopCommandLine::Action::Print;
        line.text = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.action = DesktopCommandLine::Action::Print;
        line.text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                    QLatin1Char('\n');
        return line;
    }
    const QStringList inputs = parser.positionalArguments();
    // An empty list leaves input unset rather than holding an empty text.
    if (!inputs.isEmpty()) line.input = inputs.constFirst();
    return line;
}

}  // namespace ui
