#include "translations/language.h"

#include <QDir>
#include <QRegularExpression>

// Keeps the compiled catalogues in a program that links this static library: the linker would
// otherwise leave out the resource, which nothing names. (Outside any namespace, as Qt's macro
// declares the resource's function where it is used.)
static void KeepCatalogueResource() { Q_INIT_RESOURCE(tessavo_catalogues); }

namespace translations {
namespace {

// Where the build puts the compiled catalogues (a Qt resource linked into the program).
const QString kCatalogueFolder = QStringLiteral(":/translations");

void KeepCatalogues() {
    static const bool kept = [] {
        KeepCatalogueResource();
        return true;
    }();
    (void)kept;
}

}  // namespace

QStringList CatalogueCodes() {
    KeepCatalogues();
    QStringList codes;
    const QStringList files =
        QDir(kCatalogueFolder).entryList({QStringLiteral("tessavo_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        codes << file.mid(int(sizeof "tessavo_" - 1), file.size() - int(sizeof "tessavo_" - 1) - 3);
    }
    return codes;
}

std::optional<QString> LanguageFor(const QString& name, const QStringList& codes) {
    // "pt_BR.UTF-8@euro" and "pt-BR" both come to language "pt" and country "BR".
    QString plain = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    plain.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = plain.section(QLatin1Char('_'), 0, 0).toLower();
    if (language.isEmpty()) return std::nullopt;
    if (language == kJapanese) return kJapanese;
    const QString country = plain.section(QLatin1Char('_'), 1, 1);
    if (!country.isEmpty()) {
        const QString both = language + QLatin1Char('_') + country.toUpper();
        if (codes.contains(both)) return both;
    }
    if (codes.contains(language)) return language;
    return std::nullopt;
}

QString LanguageFromEnvironment(const std::function<const char*(const char*)>& variable, const QStringList& codes) {
    const auto value = [&](const char* name) {
        const char* text = variable(name);
        return text ? QString::fromLocal8Bit(text) : QString();
    };
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = value(name);
        if (!locale.isEmpty()) break;
    }
    // gettext leaves LANGUAGE aside in the C locale: programs there speak their own texts.
    const QString base = locale.section(QLatin1Char('.'), 0, 0);
    if (locale.isEmpty() || base == QLatin1String("C") || base == QLatin1String("POSIX")) return kEnglish;
    for (const QString& entry : value("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (std::optional<QString> found = LanguageFor(entry, codes)) return *found;
    }
    return LanguageFor(locale, codes).value_or(kEnglish);
}

QString LanguageForDesktop(const QString& setting, const QStringList& ui_languages, const QStringList& codes) {
    if (setting == kJapanese || codes.contains(setting)) return setting;
    for (const QString& name : ui_languages) {
        if (std::optional<QString> found = LanguageFor(name, codes)) return *found;
    }
    return kEnglish;
}

std::unique_ptr<Language> Language::Load(const QString& code, const QString& qt_folder) {
    KeepCatalogues();
    std::unique_ptr<Language> language(new Language(code));
    if (code != kJapanese) {
        language->texts_.emplace();
        if (!language->texts_->load(QStringLiteral("tessavo_") + code, kCatalogueFolder)) return nullptr;
    }
    // No folder, no Qt texts: an empty folder would be the current directory.
    if (qt_folder.isEmpty()) return language;
    language->qt_texts_.emplace();
    if (!language->qt_texts_->load(QStringLiteral("qtbase_") + code, qt_folder)) language->qt_texts_.reset();
    return language;
}

std::optional<std::string> Language::Find(const char* context, const char* source) const {
    if (!texts_) return std::nullopt;
    const QString found = texts_->translate(context, source);
    if (found.isEmpty()) return std::nullopt;
    return found.toStdString();
}

}  // namespace translations
