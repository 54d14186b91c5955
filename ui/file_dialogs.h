#pragma once
// The open, save and folder dialogs of the main window. The window asks through these functions, so
// that a test can answer in place of a person.

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

inline constexpr const char* kFolderDialogTitle = QT_TRANSLATE_NOOP("FileDialogs", "対象フォルダを選択してください");

// A filter as pairs of texts, "description|patterns|description|patterns|", patterns separated by ";".
using FileFilter = std::string;

struct FileDialogs {
    // The chosen path, or the empty text when the dialog was cancelled. Each dialog starts in
    // `start_folder` (the user's home folder when it is empty).
    using Ask = std::function<std::string(QWidget* parent, const FileFilter& filter, const std::string& start_folder)>;
    // One existing file; a name typed without an extension gets ".jpg".
    Ask open_file;
    // One or more existing files (none when cancelled); the open command asks this one when it
    // is given, so that several pictures can be one input.
    using AskMany = std::function<std::vector<std::string>(QWidget* parent, const FileFilter& filter,
                                                           const std::string& start_folder)>;
    AskMany open_files;
    // One file; asks before replacing an existing one; a name typed without an extension gets ".jpg".
    Ask save_file;
    // A folder (title "対象フォルダを選択してください"), with or without a way to make a new one.
    using AskFolder =
        std::function<std::string(QWidget* parent, bool allow_new_folder, const std::string& start_folder)>;
    AskFolder browse_folder;

    // Qt's own file dialogs.
    static FileDialogs Standard();
};

// The filter as Qt's name filters: "description (pattern pattern)"; the dialogs hide the part in
// parentheses, so the description is shown as it is.
QStringList QtNameFilters(const FileFilter& filter);

}  // namespace ui
