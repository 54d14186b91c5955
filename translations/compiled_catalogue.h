#pragma once
// The catalogues of the languages besides Japanese, compiled into the program as tables (from
// translations/tessavo_<code>.ts by compile_catalogues.py at build time), and the choice of a
// language from the user's names for it. Nothing here needs Qt: tessavo-cli speaks English
// without loading it. (The desktop program also loads the same catalogues into Qt, for Qt's tr.)

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/catalogue.h"

namespace translations {

// The source language's code.
inline constexpr char kJapanese[] = "ja";
// Spoken when the user's language is neither Japanese nor one we have a catalogue for.
inline constexpr char kEnglish[] = "en";

namespace compiled {

struct CatalogueEntry {
    const char* context;
    const char* source;
    const char* translation;
};

// One language's entries, sorted by context, then source, byte by byte.
struct CatalogueTable {
    const char* code;
    const CatalogueEntry* entries;
    size_t count;
};

// Written by the generator.
extern const CatalogueTable kTables[];
extern const size_t kTableCount;

}  // namespace compiled

// One language's texts, as the program holds them.
class CompiledCatalogue : public messages::Catalogue {
public:
    // The catalogue of `code` ("en", ...); nullptr for Japanese and for a language we have none for.
    static const CompiledCatalogue* For(std::string_view code);

    std::optional<std::string> Find(const char* context, const char* source) const override;
    std::span<const compiled::CatalogueEntry> Entries() const { return {table_.entries, table_.count}; }

private:
    explicit CompiledCatalogue(const compiled::CatalogueTable& table) : table_(table) {}
    const compiled::CatalogueTable& table_;
};

// The codes of the catalogues built into the program ("en", ...), Japanese not among them, in order.
std::vector<std::string> CatalogueCodes();

// The language for one of the user's language names ("ja_JP.UTF-8", "en-US", "pt_BR@euro"):
// Japanese for ja*, otherwise the code of a catalogue we have for it (the whole name's language and
// country first, then the language alone); none when we have none.
std::optional<std::string> LanguageFor(std::string_view name, const std::vector<std::string>& codes);

// tessavo-cli's language, from the environment as gettext reads it: the locale named by LC_ALL,
// then LC_MESSAGES, then LANG; "C" and "POSIX" (and no locale) are English; otherwise the
// colon-separated list in LANGUAGE goes first, entry by entry, then the locale itself. English
// when none of them has a catalogue. `variable` reads the environment (getenv in the program).
std::string LanguageFromEnvironment(const std::function<const char*(const char*)>& variable,
                                    const std::vector<std::string>& codes);

// The desktop program's language: `setting` ("ja", "en", a catalogue's code; "auto" or anything
// else follows the user's UI languages, first to last, as QLocale::uiLanguages gives them).
std::string LanguageForDesktop(std::string_view setting, const std::vector<std::string>& ui_languages,
                               const std::vector<std::string>& codes);

}  // namespace translations
