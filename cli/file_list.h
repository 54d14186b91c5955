#pragma once
// The input names of --files-from, read whole before anything is planned: from a file or from
// standard input, one a line, or each ended by a NUL (as find -print0 writes them, for names that
// hold line breaks). Empty entries (a last line's end, a blank line) name nothing and are passed
// over; the names are kept byte for byte.

#include <string>
#include <vector>

namespace cli {

struct FileList {
    std::vector<std::string> names;
    // Why the list could not be used; empty when it could.
    std::string error;
};

// `from` is a path, or "-" for standard input.
FileList ReadFileList(const std::string& from, bool null_separated);

}  // namespace cli
