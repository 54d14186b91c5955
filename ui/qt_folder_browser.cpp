// The folder browser: Qt's directory chooser with the caller's title. Without a new-folder
// button the dialog is read-only, which is how Qt's own dialog leaves that button out.

#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include "platform/folder_browser.h"
#include "ui/gui_thread.h"
#include "ui/qt_platform.h"

namespace ui {

void InstallQtFolderBrowser() {
    platform::SetFolderBrowserImpl([](platform::WindowHandle owner, const std::string& title, bool allow_new_folder) {
        return RunOnGuiThread([&]() -> std::string {
            QPointer<QFileDialog> dialog = new QFileDialog(DialogParentFor(owner), QString::fromStdString(title), QDir::homePath());
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly, true);
            dialog->setOption(QFileDialog::ReadOnly, !allow_new_folder);
            dialog->setWindowModality(Qt::ApplicationModal);
            std::string chosen;
            if (dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty()) {
                chosen = FromQtPath(QDir::cleanPath(dialog->selectedFiles().constFirst()));
            }
            delete dialog.data();
            return chosen;
        });
    });
}

}  // namespace ui
