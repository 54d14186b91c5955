#pragma once
// Folder enumeration and file-name patterns, as the plug-in scan and the folder walk use them.
// The reader gives every entry of a folder, "." and ".." included, in the order the file system
// returns them, each with a flag that says whether it is a folder. The flag comes from lstat, so
// a symbolic link is never taken for a folder, whatever it points to.

#include <dirent.h>

#include <string>

namespace platform {

struct DirectoryEntry {
    std::string name;  // without the folder
    bool is_directory = false;
};

class DirectoryReader {
public:
    explicit DirectoryReader(const std::string& folder);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // False when the folder could not be opened (missing, not a folder, no rights).
    bool IsOpen() const { return stream_ != nullptr; }
    // Why the folder could not be opened or read to its end (errno); 0 when nothing went wrong.
    int Error() const { return error_; }
    // The next entry; false when there is none left (or the folder is not open).
    bool Next(DirectoryEntry& entry);

private:
    std::string folder_;
    DIR* stream_ = nullptr;
    int error_ = 0;
};

// True when `name` matches one of the semicolon-separated patterns of `patterns`. A pattern may
// hold `*` (any run of characters, also none) and `?` (exactly one UTF-8 character); letters
// match without regard to case (ASCII letters; other bytes must be equal). An empty element matches
// nothing, so "*.bmp;;*.png;" matches what "*.bmp" or "*.png" match. Blanks belong to the pattern.
bool PathMatchSpec(const std::string& name, const std::string& patterns);

}  // namespace platform
