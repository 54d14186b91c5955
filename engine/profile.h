#pragma once
// The settings file's four profile operations over an INI text file (platform::IniDocument).
// Every write replaces the whole file through a temporary file, so an interrupted write never
// leaves half a settings file, and a file that exists but cannot be read is never replaced.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_document.h"

namespace engine {

class Profile {
public:
    explicit Profile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }
    // False when the file exists but cannot be read (or is no regular file): its keys then take
    // their defaults, and it is never written over.
    bool Readable() const;

    // Absent key or empty value: the default; otherwise the leading decimal number (blanks and a
    // sign allowed; no digits: 0).
    int32_t GetProfileInt(std::string_view section, std::string_view key, int32_t fallback) const;
    // Absent key: the default; otherwise the value, at most 4095 characters.
    std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Failed writes are ignored, as the program has nobody to tell.
    void WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    void WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

private:
    platform::IniDocument Read() const;
    // False when the file exists but cannot be read.
    bool Read(platform::IniDocument& document) const;

    std::string path_;
};

// The leading decimal number of `text` as wcstol reads it with base 10 (leading blanks and a sign
// allowed; nothing numeric gives 0), held to the 32-bit range.
int32_t ParseLeadingInt(std::string_view text);

}  // namespace engine
