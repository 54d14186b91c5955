#pragma once
// An INI text in memory, as the settings file and the registry stand-in file are written:
// "[section]" lines, "key=value" lines, comments starting with ';' or '#'. Sections and keys match
// without regard to ASCII case; blanks around names and values do not count. Unknown lines,
// comments and their order are kept, and the text is written back with the line ends it had
// (LF or CR LF) and its UTF-8 byte-order mark, if it had one. Carriage returns at a line's end
// belong to the line end.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniDocument {
public:
    static IniDocument Parse(std::string_view text);
    std::string Serialize() const;

    // The value of the first matching key of the first section of that name, or false when the
    // section or the key is absent. Keys of other sections never count.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    // Replaces the value in place, or adds the key at the end of its section, adding the section
    // at the end of the document when needed.
    void Set(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string text;
        enum Kind { kOther, kSection, kKey } kind = kOther;
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed
    };
    static Line Classify(std::string text);
    // Index of the section header, or npos.
    size_t FindSection(std::string_view section) const;
    size_t SectionEnd(size_t header) const;

    std::vector<Line> lines_;
    std::string line_end_ = "\n";
    bool byte_order_mark_ = false;  // written back as it was read
};

// Whether `bytes` are UTF-16 text, which this reader does not take: a UTF-16 byte-order mark
// (FF FE or FE FF) at the start, or a NUL between two ASCII letters, as every name written in
// UTF-16 without one has. A UTF-8 or ASCII text never holds a NUL.
bool LooksLikeUtf16(std::string_view bytes);

}  // namespace platform
