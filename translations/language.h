#pragma once
// Which language a program speaks, and the catalogue it speaks it from. Japanese is the source
// language: it needs no catalogue. Every other language is a Qt Linguist file in this folder,
// translations/tessavo_<code>.ts, compiled into the program; adding one is adding its file.

#include <QString>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>

#include "messages/catalogue.h"
#include "translations/compiled_catalogue.h"

namespace translations {

// A language loaded for the desktop program: our catalogue (none for Japanese), for Tr and, loaded
// into Qt, for Qt's tr; and Qt's own texts for the same language.
class Language : public messages::Catalogue {
public:
    // The language `code` (kJapanese, or one of CatalogueCodes()); Qt's own texts are looked for in
    // `qt_folder` (Qt's translations folder; none when empty), and are simply missing when not
    // there. Null when the catalogue cannot be read.
    static std::unique_ptr<Language> Load(const QString& code, const QString& qt_folder);

    const QString& Code() const { return code_; }
    bool IsJapanese() const { return code_ == QLatin1String(kJapanese); }
    // Our texts: nullptr for Japanese.
    QTranslator* Texts() { return texts_ ? &*texts_ : nullptr; }
    // Qt's own texts (standard buttons, Qt's file dialogs): nullptr when not installed.
    QTranslator* QtTexts() { return qt_texts_ ? &*qt_texts_ : nullptr; }

    std::optional<std::string> Find(const char* context, const char* source) const override;

private:
    explicit Language(QString code) : code_(std::move(code)) {}
    QString code_;
    const CompiledCatalogue* compiled_ = nullptr;
    std::optional<QTranslator> texts_;
    std::optional<QTranslator> qt_texts_;
};

}  // namespace translations
