/*
 * Chooses and installs the desktop program's language. LoadDesktopLanguage picks a catalogue code
 * from the setting and the system's UI languages. LanguageInUse installs that language's
 * translators and hands it to the message catalogue for as long as it lives. LanguageSetting reads
 * the Language key from the settings file.
 */
#include "ui/translations.h"

#include <QLocale>
#include <QTranslator>

#include "engine/settings_file.h"
#include "messages/catalogue.h"

namespace ui {

std::unique_ptr<translations::Language> LoadDesktopLanguage(const QString& setting, const QString& qt_folder) {
    std::vector<std::string> ui_languages;
    for (const QString& name : QLocale::system().uiLanguages()) ui_languages.push_back(name.toStdString());
    const std::string code =
        translations::LanguageForDesktop(setting.toStdString(), ui_languages, translations::CatalogueCodes());
    // When the chosen catalogue fails to load, the Japanese one is tried and its result is
    // returned as it is.
    if (auto language = translations::Language::Load(QString::fromStdString(code), qt_folder)) return language;
    // A catalogue that cannot be read leaves the windows in their own language.
    return translations::Language::Load(QLatin1String(translations::kJapanese), qt_folder);
}

LanguageInUse::LanguageInUse(translations::Language& language) : language_(language) {
    if (QTranslator* qt_texts = language_.QtTexts()) QCoreApplication::installTranslator(qt_texts);
    if (QTranslator* texts = language_.Texts()) QCoreApplication::installTranslator(texts);
    // Japanese is the source language, so the core's reports get no catalogue and keep their own
    // words.
    messages::UseCatalogue(language_.IsJapanese() ? nullptr : &language_);
}

// Undoes the constructor in reverse order: the catalogue first, then the translators.
LanguageInUse::~LanguageInUse() {
    messages::UseCatalogue(nullptr);
    if (QTranslator* texts = language_.Texts()) QCoreApplication::removeTranslator(texts);
    if (QTranslator* qt_texts = language_.QtTexts()) QCoreApplication::removeTranslator(qt_texts);
}

QString LanguageSetting(const std::string& directory) {
    const engine::LoadedSettings loaded =
        engine::LoadSettings(engine::SettingsFileFor(directory), engine::FrontEnd::Desktop);
    return QString::fromStdString(loaded.settings.option.Language);
}

}  // namespace ui
