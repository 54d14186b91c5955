/*
 * Looks up translated texts in tables written by the generator, and chooses a language code from
 * the user's locale names. For builds one catalogue per table the first time it is called and
 * hands out pointers into that vector, which never changes afterwards. Find binary-searches a
 * table, so it relies on the entries being sorted by strcmp on context, then source.
 * LanguageFromEnvironment and LanguageForDesktop pass candidate names to LanguageFor in order of
 * precedence and fall back to English.
 */
#include "translations/compiled_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace translations {
namespace {

// What comes before the first `separator` (all of it when there is none).
std::string_view Before(std::string_view text, char separator) { return text.substr(0, text.find(separator)); }

// A linear search; the code lists are short.
bool Contains(const std::vector<std::string>& codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

// Returns null when no table carries exactly this code; the match is case-sensitive, so "EN" finds
// nothing.
const CompiledCatalogue* CompiledCatalogue::For(std::string_view code) {
    // One object for each compiled table, made on first use and kept for the program's life.
    static const std::vector<CompiledCatalogue> catalogues = [] {
        std::vector<CompiledCatalogue> made;
        made.reserve(compiled::kTableCount);
        for (size_t i = 0; i < compiled::kTableCount; ++i) made.push_back(CompiledCatalogue(compiled::kTables[i]));
        return made;
    }();
    for (const CompiledCatalogue& catalogue : catalogues) {
        if (code == catalogue.table_.code) return &catalogue;
    }
    return nullptr;
}

// The comparator orders entries the way the tables are sorted. lower_bound gives the first entry
// not before the key, and both parts are then compared, because an entry with the same context may
// still differ in source.
std::optional<std::string> CompiledCatalogue::Find(const char* context, const char* source) const {
    const auto before = [](const compiled::CatalogueEntry& entry, std::pair<const char*, const char*> key) {
        const int by_context = std::strcmp(entry.context, key.first);
        return by_context < 0 || (by_context == 0 && std::strcmp(entry.source, key.second) < 0);
    };
    const auto entries = Entries();
    const auto found = std::lower_bound(entries.begin(), entries.end(), std::pair{context, source}, before);
    if (found == entries.end() || std::strcmp(found->context, context) != 0 || std::strcmp(found->source, source) != 0) {
        return std::nullopt;
    }
    return std::string(found->translation);
}

// Sorted byte by byte, so "en" comes before "en_GB" and "pt".
std::vector<std::string> CatalogueCodes() {
    std::vector<std::string> codes;
    for (size_t i = 0; i < compiled::kTableCount; ++i) codes.emplace_back(compiled::kTables[i].code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// "ja" is returned for any ja* name, whether or not it appears in codes. For "PT-br", plain is
// "PT_br", language is "pt" and country is "BR". The result is "pt_BR" if that is a code, else
// "pt" if that is a code, else none.
std::optional<std::string> LanguageFor(std::string_view name, const std::vector<std::string>& codes) {
    // "pt_BR.UTF-8@euro" and "pt-BR" both come to language "pt" and country "BR".
    std::string plain(Before(Before(name, '.'), '@'));
    std::replace(plain.begin(), plain.end(), '-', '_');
    std::string language(Before(plain, '_'));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (language.empty()) return std::nullopt;
    if (language == kJapanese) return std::string(kJapanese);
    if (plain.size() > language.size()) {
        // The country is the text after the first underscore, up to the next one.
        std::string country(Before(std::string_view(plain).substr(language.size() + 1), '_'));
        for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!country.empty() && Contains(codes, language + '_' + country)) return language + '_' + country;
    }
    if (Contains(codes, language)) return language;
    return std::nullopt;
}

// Example: with LANG=de_DE.UTF-8, LANGUAGE="fr:en" and codes {"en"}, the locale is not C, "fr" has
// no catalogue, and "en" is returned.
std::string LanguageFromEnvironment(const std::function<const char*(const char*)>& variable,
                                    const std::vector<std::string>& codes) {
    const auto value = [&](const char* name) {
        const char* text = variable(name);
        return std::string(text ? text : "");
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = value(name);
        if (!locale.empty()) break;
    }
    // gettext leaves LANGUAGE aside in the C locale: programs there speak their own texts.
    const std::string_view base = Before(locale, '.');
    if (locale.empty() || base == "C" || base == "POSIX") return kEnglish;
    const std::string languages = value("LANGUAGE");
    // The <= bound lets the last entry, which has no trailing colon, be read. Setting start to end
    // + 1 past the end stops the loop. Empty entries, as in "fr::en", are skipped.
    for (size_t start = 0; start <= languages.size();) {
        const size_t end = std::min(languages.find(':', start), languages.size());
        if (end > start) {
            if (std::optional<std::string> found = LanguageFor(std::string_view(languages).substr(start, end - start), codes)) {
                return *found;
            }
        }
        start = end + 1;
    }
    return LanguageFor(locale, codes).value_or(kEnglish);
}

// The setting is taken only as an exact code, so "auto" and anything else fall through to the UI
// languages.
std::string LanguageForDesktop(std::string_view setting, const std::vector<std::string>& ui_languages,
                               const std::vector<std::string>& codes) {
    if (setting == kJapanese || Contains(codes, setting)) return std::string(setting);
    for (const std::string& name : ui_languages) {
        if (std::optional<std::string> found = LanguageFor(name, codes)) return *found;
    }
    return kEnglish;
}

}  // namespace translations
