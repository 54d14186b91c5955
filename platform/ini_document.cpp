/*
 * Keeps INI text as a list of classified lines: Parse splits it, remembering a UTF-8 byte-order
 * mark and whether the first line ends in CR LF, and Serialize joins the lines back with that one
 * line end. Find and Set locate the first header of a section and work only on the lines up to the
 * next header. Set edits or inserts single lines and classifies them at once, so later lookups see
 * them.
 */
#include "platform/ini_document.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // UTF-8's

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// A blank line or one starting with ';' or '#' stays kOther; a leading '[' makes a section even
// without ']', the name then running to the end; a key splits at the first '=', so "a=b=c" gives
// name "a" and value "b=c".
IniDocument::Line IniDocument::Classify(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string trimmed = Trim(line.text);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return line;
    if (trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        line.kind = Line::kSection;
        line.name = Trim(std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return line;
    line.kind = Line::kKey;
    line.name = Trim(std::string_view(trimmed).substr(0, equals));
    line.value = Trim(std::string_view(trimmed).substr(equals + 1));
    return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    if (text.substr(0, 3) == kByteOrderMark) {
        text.remove_prefix(3);
        document.byte_order_mark_ = true;
    }
    // Only the first line decides the line end for the whole document: "a\r\nb\nc" is written back
    // with CR LF after every line.
    const size_t first_break = text.find('\n');
    if (first_break != std::string_view::npos && first_break > 0 && text[first_break - 1] == '\r') {
        document.line_end_ = "\r\n";
    }
    size_t start = 0;
    // Each '\n' ends a line and text after the last one is a line too, while a trailing '\n' adds
    // none: "a\nb" and "a\nb\n" both give two lines, and both are written back as "a\nb\n".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // All of them: a stray one kept in the line would be written back before the line end,
        // read as part of it next time, and the file would change with every save.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        document.lines_.push_back(Classify(std::string(line)));
        start = end + 1;
    }
    return document;
}

std::string IniDocument::Serialize() const {
    std::string text(byte_order_mark_ ? kByteOrderMark : "");
    for (const Line& line : lines_) {
        text += line.text;
        text += line_end_;
    }
    return text;
}

size_t IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::kSection && EqualsIgnoringCase(lines_[i].name, section)) return i;
    }
    return std::string::npos;
}

// A section runs up to the next header or the document's end; key lines before the first header
// belong to no section and are never found.
size_t IniDocument::SectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != Line::kSection) ++end;
    return end;
}

bool IniDocument::Find(std::string_view section, std::string_view key, std::string& value) const {
    const size_t header = FindSection(section);
    if (header == std::string::npos) return false;
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Line::kKey && EqualsIgnoringCase(lines_[i].name, key)) {
            value = lines_[i].value;
            return true;
        }
    }
    return false;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string text = std::string(key) + "=" + std::string(value);
    size_t header = FindSection(section);
    if (header == std::string::npos) {
        // Appended, not "[" + std::string(section): GCC 12 at -O3 takes that operator+ for an
        // overlapping memcpy and warns (-Wrestrict) where nothing overlaps.
        std::string header_line = "[";
        header_line.append(section).append("]");
        lines_.push_back(Classify(std::move(header_line)));
        lines_.push_back(Classify(std::move(text)));
        return;
    }
    const size_t end = SectionEnd(header);
    // With no non-blank line in the section the key goes just below the header; otherwise after
    // the last non-blank one, so trailing blanks keep separating sections. For "[a]", "x=1", "",
    // "[b]" the new key lands at index 2, before the blank.
    size_t insert_at = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        // Only the first matching key changes; later duplicates in the same section keep their old
        // values, which Find never reaches.
        if (lines_[i].kind == Line::kKey && EqualsIgnoringCase(lines_[i].name, key)) {
            // Keep the key as the file spells it; only the value changes.
            lines_[i] = Classify(lines_[i].name + "=" + std::string(value));
            return;
        }
        if (!Trim(lines_[i].text).empty()) insert_at = i + 1;  // after the section's last non-blank line
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), Classify(std::move(text)));
}

// For "A\0B" the NUL at index 1 sits between two letters and counts; a NUL as the first or last
// byte is never looked at, since the loop needs a byte on each side.
bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return true;
    for (size_t i = 1; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '\0' && IsAsciiLetter(bytes[i - 1]) && IsAsciiLetter(bytes[i + 1])) return true;
    }
    return false;
}

}  // namespace platform
