#pragma once
// The user's language. Every text a person reads is written here in Japanese, the source language;
// a front end that speaks another language hands this library a catalogue (translations/, Qt
// Linguist's files), and Tr looks each text up in it. Without a catalogue, the texts stay
// Japanese, byte for byte.
//
// Texts are marked where they are written, Tr("Context", "日本語の文"), so that lupdate (told
// that Tr spells translate) finds every one with its context. A text with values in it names them
// %1, %2... and is filled after the lookup, Fill(Tr("Context", "%1 件"), {count}): the translation
// may put them elsewhere. (Tr takes the two texts only: lupdate skips a call with more.)

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace messages {

// The translations of one language.
class Catalogue {
public:
    virtual ~Catalogue() = default;
    // The translation of `source` in `context`, or none when the catalogue has none.
    virtual std::optional<std::string> Find(const char* context, const char* source) const = 0;
};

// The catalogue every later Tr looks in; nullptr for Japanese. A front end sets it once, before
// any run starts (the catalogue must outlive every Tr); a test may set it between runs.
void UseCatalogue(const Catalogue* catalogue);
// Whether texts are translated now (no catalogue: Japanese).
bool Translating();

// `source` in the user's language.
std::string Tr(const char* context, const char* source);
// `pattern` with %1...%9 replaced by `values`, in one pass (a value's own "%1" stays as it is).
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace messages
