#pragma once
// Which language a program speaks, and the catalogue it speaks it from. Japanese is the source
// language: it needs no catalogue. Every other language is a Qt Linguist file in this folder,
// translations/tessavo_<code>.ts, compiled into the program; adding one is adding its file.

#include <QString>
#include <QStringList>
#include <QTranslator>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "messages/catalogue.h"

namespace translations {

// The source language's code.
inline const QString kJapanese = QStringLiteral("ja");
// Spoken when the user's language is neither Japanese nor one we have a catalogue for.
inline const QString kEnglish = QStringLiteral("en");

// The codes of the catalogues built into the program ("en", ...), Japanese not among them.
QStringList CatalogueCodes();

// The language for one of the user's language names ("ja_JP.UTF-8", "en-US", "pt_BR@euro"):
// Japanese for ja*, otherwise the code of a catalogue we have for it (the whole name's language and
// country first, then the language alone); none when we have none.
std::optional<QString> LanguageFor(const QString& name, const QStringList& codes);

// tessavo-cli's language, from the environment as gettext reads it: the locale named by LC_ALL,
// then LC_MESSAGES, then LANG; "C" and "POSIX" (and no locale) are English; otherwise the
// colon-separated list in LANGUAGE goes first, entry by entry, then the locale itself. English
// when none of them has a catalogue. `variable` reads the environment (getenv in the program).
QString LanguageFromEnvironment(const std::function<const char*(const char*)>& variable, const QStringList& codes);

// The desktop program's language: `setting` ("ja", "en", a catalogue's code; "auto" or anything
// else follows the user's UI languages, first to last, as QLocale::uiLanguages gives them).
QString LanguageForDesktop(const QString& setting, const QStringList& ui_languages, const QStringList& codes);

// A language loaded: our catalogue (none for Japanese) and Qt's own texts for the same language.
class Language : public messages::Catalogue {
public:
    // The language `code` (kJapanese, or one of CatalogueCodes()); Qt's own texts are looked for in
    // `qt_folder` (Qt's translations folder; none when empty), and are simply missing when not
    // there. Null when the catalogue cannot be read.
    static std::unique_ptr<Language> Load(const QString& code, const QString& qt_folder);

    const QString& Code() const { return code_; }
    bool IsJapanese() const { return code_ == kJapanese; }
    // Our texts: nullptr for Japanese.
    QTranslator* Texts() { return texts_ ? &*texts_ : nullptr; }
    // Qt's own texts (standard buttons, Qt's file dialogs): nullptr when not installed.
    QTranslator* QtTexts() { return qt_texts_ ? &*qt_texts_ : nullptr; }

    std::optional<std::string> Find(const char* context, const char* source) const override;

private:
    explicit Language(QString code) : code_(std::move(code)) {}
    QString code_;
    std::optional<QTranslator> texts_;
    std::optional<QTranslator> qt_texts_;
};

}  // namespace translations
