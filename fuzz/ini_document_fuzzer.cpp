// The INI reader behind the settings file and the registry stand-in file: any text parses, what
// it writes back reads back the same, and a value that was set is found.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ini_document.h"

namespace {

struct Name {
    const char* section;
    const char* key;
};

// Names the program reads, in the cases and spellings files have them.
constexpr Name kNames[] = {
    {"Option", "MaxSize"},          {"option", "maxsize"},          {"AdvOption", "No ErrorMessage"},
    {"AdvOption", "Downsampling Y"}, {"Software\\Quenthar\\Susie\\Plug-in", "Path"}, {"", ""},
};

std::optional<std::string> Find(const platform::IniDocument& document, const Name& name) {
    std::string value;
    if (!document.Find(name.section, name.key, value)) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::IniDocument document = platform::IniDocument::Parse(text);
    const std::string written = document.Serialize();
    platform::IniDocument again = platform::IniDocument::Parse(written);
    // Writing back what was read changes nothing more the second time.
    FUZZ_CHECK(again.Serialize() == written);
    for (const Name& name : kNames) {
        FUZZ_CHECK(Find(document, name) == Find(again, name));
    }

    // What is set is found, before and after a write and a read.
    again.Set("Option", "MaxSize", "123");
    again.Set("Fuzz Section", "Fuzz Key", "fuzz value");
    FUZZ_CHECK(Find(again, kNames[0]) == "123");
    FUZZ_CHECK(Find(again, {"fuzz section", "FUZZ KEY"}) == "fuzz value");
    const std::string after_set = again.Serialize();
    const platform::IniDocument reread = platform::IniDocument::Parse(after_set);
    FUZZ_CHECK(Find(reread, kNames[0]) == "123");
    FUZZ_CHECK(Find(reread, {"Fuzz Section", "Fuzz Key"}) == "fuzz value");
    FUZZ_CHECK(reread.Serialize() == after_set);
    return 0;
}
