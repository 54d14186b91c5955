/*
 * Supplies the Qt-backed FileDialogs. Each open or save function runs one application-modal
 * QFileDialog through RunFileDialog and keeps the first chosen path, or all of them for
 * open_files; browse_folder runs a directory-only dialog. QtNameFilters turns the pipe-separated
 * FileFilter into Qt name filters before the dialog shows them. Each dialog is held through a
 * QPointer that is checked again after exec and is deleted explicitly once its result has been
 * read.
 */
#include "ui/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "ui/qt_platform.h"
#include "ui/translations.h"

namespace ui {
namespace {

// An empty folder falls back to the user's home folder.
QString StartFolder(const std::string& folder) { return folder.empty() ? QDir::homePath() : ToQtPath(folder); }

// Qt's own dialog lays out its detail columns for Latin text: at the Japanese dialog font the
// size, type and date are cut ("727…KiB"). They take the width of what they show, and the name
// the rest.
void FitDetailColumns(QFileDialog& dialog) {
    // When no detail view is found under that name, nothing is changed.
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    // The name column takes whatever width the other columns leave.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

std::vector<std::string> RunFileDialog(QWidget* parent, const FileFilter& filter, const std::string& start_folder,
                                       QFileDialog::AcceptMode mode, bool several = false) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QString(), StartFolder(start_folder));
    // Its widgets exist once it is shown (a native dialog has none).
    QTimer::singleShot(0, dialog, [dialog] {
        if (dialog) FitDetailColumns(*dialog);
    });
    dialog->setAcceptMode(mode);
    // Save accepts any name; open accepts existing files, several only when asked for.
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                        : several                       ? QFileDialog::ExistingFiles
                                                        : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setNameFilters(QtNameFilters(filter));
    // The suffix is set for both open and save dialogs.
    dialog->setDefaultSuffix(QStringLiteral("jpg"));
    dialog->setWindowModality(Qt::ApplicationModal);
    std::vector<std::string> chosen;
    // When the dialog is rejected, or deleted while exec runs, chosen stays empty, which callers
    // read as cancelled.
    if (dialog->exec() == QDialog::Accepted && dialog) {
        for (const QString& file : dialog->selectedFiles()) chosen.push_back(FromQtPath(file));
    }
    delete dialog.data();
    return chosen;
}

// An empty list gives the empty text, the cancelled result of Ask.
std::string First(const std::vector<std::string>& paths) { return paths.empty() ? std::string() : paths.front(); }

// Qt's directory chooser. Without a new-folder button the dialog is read-only, which is how Qt's
// own dialog leaves that button out.
std::string RunFolderDialog(QWidget* parent, bool allow_new_folder, const std::string& start_folder) {
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent, Tr("FileDialogs", kFolderDialogTitle), StartFolder(start_folder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // A read-only dialog shows no new-folder button.
    dialog->setOption(QFileDialog::ReadOnly, !allow_new_folder);
    dialog->setWindowModality(Qt::ApplicationModal);
    std::string chosen;
    if (dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty()) {
        // cleanPath drops a trailing separator and redundant parts, e.g. "/home/a/" becomes
        // "/home/a".
        chosen = FromQtPath(QDir::cleanPath(dialog->selectedFiles().constFirst()));
    }
    delete dialog.data();
    return chosen;
}

}  // namespace

QStringList QtNameFilters(const FileFilter& filter) {
    // For example, "JPEG|*.jpg;*.jpeg|All|*.*|" splits into five parts and gives "JPEG (*.jpg
    // *.jpeg)" and "All (*.*)"; the trailing empty part has no pair and is dropped by the i + 1 <
    // size test.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // A pair with an empty description is skipped together with its patterns.
        if (parts[i].isEmpty()) continue;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

FileDialogs FileDialogs::Standard() {
    FileDialogs dialogs;
    dialogs.open_file = [](QWidget* parent, const FileFilter& filter, const std::string& start_folder) {
        return First(RunFileDialog(parent, filter, start_folder, QFileDialog::AcceptOpen));
    };
    dialogs.open_files = [](QWidget* parent, const FileFilter& filter, const std::string& start_folder) {
        return RunFileDialog(parent, filter, start_folder, QFileDialog::AcceptOpen, true);
    };
    dialogs.save_file = [](QWidget* parent, const FileFilter& filter, const std::string& start_folder) {
        return First(RunFileDialog(parent, filter, start_folder, QFileDialog::AcceptSave));
    };
    // RunFolderDialog already has the AskFolder signature, so it is stored directly.
    dialogs.browse_folder = RunFolderDialog;
    return dialogs;
}

}  // namespace ui
