#include "engine/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <unistd.h>

#include "platform/replacement_file.h"

namespace engine {
namespace {

constexpr size_t kMaxValueLength = 4095;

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

int32_t ParseLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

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
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
    const size_t first_break = text.find('\n');
    if (first_break != std::string_view::npos && first_break > 0 && text[first_break - 1] == '\r') {
        document.line_end_ = "\r\n";
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        document.lines_.push_back(Classify(std::string(line)));
        start = end + 1;
    }
    return document;
}

std::string IniDocument::Serialize() const {
    std::string text;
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
    size_t insert_at = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Line::kKey && EqualsIgnoringCase(lines_[i].name, key)) {
            // Keep the key as the file spells it; only the value changes.
            lines_[i] = Classify(lines_[i].name + "=" + std::string(value));
            return;
        }
        if (!Trim(lines_[i].text).empty()) insert_at = i + 1;  // after the section's last non-blank line
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), Classify(std::move(text)));
}

bool Profile::Read(IniDocument& document) const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        // A missing file reads as empty; one that exists but cannot be read must not be replaced.
        document = IniDocument();
        return access(path_.c_str(), F_OK) != 0;
    }
    std::ostringstream content;
    content << in.rdbuf();
    document = IniDocument::Parse(content.str());
    return true;
}

IniDocument Profile::Read() const {
    IniDocument document;
    Read(document);
    return document;
}

int32_t Profile::GetProfileInt(std::string_view section, std::string_view key, int32_t fallback) const {
    std::string value;
    if (!Read().Find(section, key, value) || value.empty()) return fallback;
    return ParseLeadingInt(value);
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::string value;
    if (!Read().Find(section, key, value)) return std::string(fallback);
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

void Profile::WriteProfileInt(std::string_view section, std::string_view key, int32_t value) {
    WriteProfileString(section, key, std::to_string(value));
}

void Profile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    IniDocument document;
    if (!Read(document)) return;
    document.Set(section, key, value);
    const std::string text = document.Serialize();
    platform::ReplacementFile file(path_);
    if (!file.Open()) return;
    std::fwrite(text.data(), 1, text.size(), file.Stream());
    file.Commit();
}

}  // namespace engine
