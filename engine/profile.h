#pragma once
// The settings file's four profile operations over an INI text file. Sections and keys match
// without regard to case; unknown keys, comments and their order are kept; LF and CRLF files are
// read, and a file is written back with the line ends it had. Every write replaces the whole file
// through a temporary file, so an interrupted write never leaves half a settings file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One INI document in memory.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text);
    std::string Serialize() const;

    // The value of the first matching key, or false when the section or key is absent.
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
};

class Profile {
public:
    explicit Profile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // Absent key or empty value: the default; otherwise the leading decimal number (blanks and a
    // sign allowed; no digits: 0).
    int32_t GetProfileInt(std::string_view section, std::string_view key, int32_t fallback) const;
    // Absent key: the default; otherwise the value, at most 4095 characters.
    std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Failed writes are ignored, as the program has nobody to tell.
    void WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    void WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

private:
    IniDocument Read() const;
    // False when the file exists but cannot be read.
    bool Read(IniDocument& document) const;

    std::string path_;
};

// The leading decimal number of `text` as wcstol reads it with base 10 (leading blanks and a sign
// allowed; nothing numeric gives 0), held to the 32-bit range.
int32_t ParseLeadingInt(std::string_view text);

}  // namespace engine
