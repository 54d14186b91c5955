#pragma once
// The settings file's four profile operations over an INI text file (platform::IniDocument). The
// file is read once, when the profile is made; the operations work on that text, and Save puts it
// back in one replacement through a temporary file, so an interrupted save never leaves half a
// settings file. A file that exists but cannot be read is never replaced.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini_document.h"

namespace engine {

// What became of reading the file.
enum class SettingsFileState {
    Read,
    Missing,     // no file there yet: the first save makes it
    Unreadable,  // it exists but could not be read, or is no regular file
    Utf16,       // written in UTF-16, which is no text this reader takes
};

class Profile {
public:
    // Reads the file at `path`.
    explicit Profile(std::string path);
    const std::string& Path() const { return path_; }
    SettingsFileState State() const { return state_; }
    // False when the file exists but could not be read or is UTF-16: its keys then take their
    // defaults, and it is never written over.
    bool Readable() const { return state_ == SettingsFileState::Read || state_ == SettingsFileState::Missing; }

    // Absent key or empty value: the default; otherwise the leading decimal number (blanks and a
    // sign allowed; no digits: 0).
    int32_t GetProfileInt(std::string_view section, std::string_view key, int32_t fallback) const;
    // Absent key: the default; otherwise the value, at most 4095 characters.
    std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Change the text read; nothing reaches the file before Save.
    void WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    void WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    // Replaces the file with the text, making the settings' own folder when needed. False when
    // nothing was written: the file was not readable, or the writing failed.
    bool Save() const;

private:
    std::string path_;
    SettingsFileState state_ = SettingsFileState::Missing;
    platform::IniDocument document_;
};

// The leading decimal number of `text` as wcstol reads it with base 10 (leading blanks and a sign
// allowed; nothing numeric gives 0), held to the 32-bit range.
int32_t ParseLeadingInt(std::string_view text);

}  // namespace engine
