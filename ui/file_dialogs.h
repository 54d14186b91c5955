#pragma once
// The open and save dialogs of the main window. The window asks through these functions, so
// that a test can answer in place of a person.

#include <QStringList>
#include <functional>
#include <string>

class QWidget;

namespace ui {

// A filter as pairs of texts, "description|patterns|description|patterns|", patterns separated by ";".
using FileFilter = std::string;

struct FileDialogs {
    // The chosen path, or the empty text when the dialog was cancelled.
    using Ask = std::function<std::string(QWidget* parent, const FileFilter& filter)>;
    // One existing file; a name typed without an extension gets ".jpg".
    Ask open_file;
    // One file; asks before replacing an existing one; a name typed without an extension gets ".jpg".
    Ask save_file;

    // Qt's own file dialogs.
    static FileDialogs Standard();
};

// The filter as Qt's name filters: "description (pattern pattern)"; the dialogs hide the part in
// parentheses, so the description is shown as it is.
QStringList QtNameFilters(const FileFilter& filter);

}  // namespace ui
