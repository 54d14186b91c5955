/*
 * Reads the whole --files-from list into memory with raw read calls, then splits it at each
 * separator. A list that cannot be opened or read, or a line-separated list holding a NUL, yields
 * only an error text and no names.
 */
#include "cli/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "messages/catalogue.h"

namespace cli {

FileList ReadFileList(const std::string& from, bool null_separated) {
    FileList list;
    const bool standard_input = from == "-";
    // O_CLOEXEC keeps this descriptor from being inherited by any program the process later
    // executes.
    const int fd = standard_input ? STDIN_FILENO : open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        list.error =
            messages::Fill(messages::Tr("Cli", "入力の一覧を読み込めません: %1 (%2)"), {from, std::strerror(errno)});
        return list;
    }
    std::string text;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // errno is saved here, before close can change it.
            error = errno;
            break;
        }
    }
    // Standard input is not this function's to close.
    if (!standard_input) close(fd);
    if (error != 0) {
        list.error =
            messages::Fill(messages::Tr("Cli", "入力の一覧を読み込めません: %1 (%2)"), {from, std::strerror(error)});
        return list;
    }
    const char separator = null_separated ? '\0' : '\n';
    // A NUL can be part of no path: a list that holds one was written for -0.
    if (!null_separated && text.find('\0') != std::string::npos) {
        list.error = messages::Fill(
            messages::Tr("Cli", "入力の一覧にNUL文字があります (NUL文字区切りの一覧には -0 を指定してください): %1"),
            {from});
        return list;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        // For "a\n\nb\n" this keeps "a" (0 to 1), passes over the empty entry at 2, keeps "b" (3
        // to 4), and stops when start reaches 5.
        if (end > start) list.names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

}  // namespace cli
