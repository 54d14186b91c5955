/*
 * Keeps one process-wide catalogue that every Tr consults, and fills numbered values into the
 * looked-up text. UseCatalogue publishes the pointer, and Translating and Tr read it. Fill runs
 * after Tr, so a translation may move its %N placeholders.
 */
#include "messages/catalogue.h"

#include <atomic>

namespace messages {
namespace {

// Read by every worker thread that words a report; written before runs start.
std::atomic<const Catalogue*> current_catalogue{nullptr};

}  // namespace

// The release store pairs with the acquire loads in Translating and Tr, so a thread that sees the
// pointer also sees the catalogue behind it.
void UseCatalogue(const Catalogue* catalogue) { current_catalogue.store(catalogue, std::memory_order_release); }

bool Translating() { return current_catalogue.load(std::memory_order_acquire) != nullptr; }

std::string Tr(const char* context, const char* source) {
    const Catalogue* catalogue = current_catalogue.load(std::memory_order_acquire);
    if (catalogue) {
        if (std::optional<std::string> found = catalogue->Find(context, source)) return std::move(*found);
    }
    // With no catalogue, or a catalogue without this text, the source text itself is returned.
    return source;
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only %1 to %9 are placeholders: "%10" is %1 followed by a literal 0, and "%0" is copied
        // as written.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t index = static_cast<size_t>(pattern[i + 1] - '1');
            // A number beyond the given values is left as written: Fill("%2 of %1", {"a"}) gives
            // "%2 of a".
            if (index < values.size()) {
                text += values.begin()[index];
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

}  // namespace messages
