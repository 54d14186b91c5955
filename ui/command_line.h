#pragma once
// The desktop program's command line: an optional picture or folder to open, and the usual
// --help and --version, which print and end the program instead of opening the window.

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

struct DesktopCommandLine {
    enum class Action {
        Open,    // open the window, with `input` loaded when given
        Print,   // print `text` on standard output and end (exit 0)
        Refuse,  // print `text` on standard error and end (exit 2): wrong usage
    };
    Action action = Action::Open;
    QString text;
    std::optional<QString> input;
};

// `arguments` with the program's name first, as QCoreApplication::arguments() gives them. Only the
// first input is opened, as before; further ones are ignored. "--" ends the options.
DesktopCommandLine ReadDesktopCommandLine(const QStringList& arguments);

}  // namespace ui
