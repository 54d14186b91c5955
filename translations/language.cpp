#include "translations/language.h"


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

std::unique_ptr<Language> Language::Load(const QString& code, const QString& qt_folder) {
    KeepCatalogues();
    std::unique_ptr<Language> language(new Language(code));
    if (code != QLatin1String(kJapanese)) {
        language->compiled_ = CompiledCatalogue::For(code.toStdString());
        if (language->compiled_ == nullptr) return nullptr;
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
    if (!compiled_) return std::nullopt;
    return compiled_->Find(context, source);
}

}  // namespace translations
