#pragma once
// Qt's own texts in Japanese: the standard buttons and the file and folder dialogs that Qt draws
// itself would otherwise speak English beside our Japanese windows.

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace ui {

// Loads qtbase_ja.qm from `folder` (Qt's translations folder unless a test names another) and
// installs it in `application`, which owns it. Returns the translator, or nullptr when the file is
// not there (Debian's qt6-translations-l10n not installed): then Qt stays in English, quietly.
QTranslator* InstallJapaneseTranslations(QCoreApplication& application,
                                         const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

}  // namespace ui
