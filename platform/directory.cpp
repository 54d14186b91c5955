#include "platform/directory.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <string_view>

namespace platform {

DirectoryReader::DirectoryReader(const std::string& folder) : folder_(folder) {
    if (folder_.empty()) {
        error_ = ENOENT;
        return;
    }
    stream_ = opendir(folder_.c_str());
    if (!stream_) error_ = errno;
}

DirectoryReader::~DirectoryReader() {
    if (stream_) closedir(stream_);
}

bool DirectoryReader::Next(DirectoryEntry& entry) {
    if (!stream_) return false;
    errno = 0;
    const dirent* found = readdir(stream_);
    if (!found) {
        error_ = errno;  // 0 at the end of the folder
        return false;
    }
    entry.name = found->d_name;
    switch (found->d_type) {
        case DT_DIR:
            entry.is_directory = true;
            break;
        case DT_UNKNOWN: {
            // Some file systems do not say; ask without following a link.
            struct stat info {};
            const std::string path = folder_ + "/" + entry.name;
            entry.is_directory = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            break;
        }
        default:
            // DT_LNK included: a link is an entry of its own, not the folder it names.
            entry.is_directory = false;
            break;
    }
    return true;
}

namespace {

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The length of the UTF-8 character that starts at `at`: its lead byte and the continuation
// bytes after it. A stray continuation byte counts as a character of its own.
size_t CharacterBytes(std::string_view text, size_t at) {
    size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// Wildcard matching with one backtrack point: linear in practice, never recursive, so a long
// pattern of stars cannot blow the stack. `?` and `*` take whole UTF-8 characters, so that "?"
// matches one Japanese letter as it matches one Latin letter.
bool MatchOne(std::string_view name, std::string_view pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t star = std::string_view::npos;
    size_t star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterBytes(name, n);
        } else if (p < pattern.size() && SameLetter(pattern[p], name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            star_n += CharacterBytes(name, star_n);
            n = star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool PathMatchSpec(const std::string& name, const std::string& patterns) {
    std::string_view rest(patterns);
    while (true) {
        const size_t end = rest.find(';');
        const std::string_view element = rest.substr(0, end);
        if (!element.empty() && MatchOne(name, element)) return true;
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace platform
