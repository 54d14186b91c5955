#pragma once
// The windows in the user's language. Their texts are written in Japanese and looked up with Tr
// in the catalogue of the language chosen at start (translations/); Qt's own texts (the standard
// buttons, the file and folder dialogs that Qt draws itself) follow the same choice.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <memory>

#include "translations/language.h"

namespace ui {

// A text of the windows in the user's language: `source` is its Japanese text, `context` the
// window it belongs to (as lupdate records it).
inline QString Tr(const char* context, const char* source) { return QCoreApplication::translate(context, source); }

// The language the desktop program speaks: the Language setting ("auto", "ja", "en", ...), then
// the user's UI languages; Qt's own texts from `qt_folder` (Qt's translations folder unless a
// test names another), quietly left out when they are not there.
std::unique_ptr<translations::Language> LoadDesktopLanguage(
    const QString& setting, const QString& qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

// Puts `language` in use for the whole program while it lives: installs its translators in the
// application object (there must be one) and hands it to the words of the core's reports. Undone
// at its end, so that tests can switch languages.
class LanguageInUse {
public:
    explicit LanguageInUse(translations::Language& language);
    ~LanguageInUse();
    LanguageInUse(const LanguageInUse&) = delete;
    LanguageInUse& operator=(const LanguageInUse&) = delete;

private:
    translations::Language& language_;
};

// The Language key of the settings file that the program will read in `directory`.
QString LanguageSetting(const std::string& directory);

}  // namespace ui
