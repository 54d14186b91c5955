#pragma once
// Small facts about paths and files, shared by the main window and the job thread: a file's size,
// whether a path is a folder, a size as text, and whether a file is already within the limit.

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace pipeline {

class CFileCtrl {
public:
    virtual ~CFileCtrl() = default;

    // 0 when the path cannot be queried.
    static uint64_t QueryFileSize(const std::string& path);
    // False when the path cannot be queried.
    static bool IsDirectory(const std::string& path);
    // "%lld GB", "%lld MB", "%lld KB" or "%lld Byte", in the largest unit the size reaches.
    static std::string FormatSize(const std::string& path);
    static std::string FormatByteCount(uint64_t bytes);
    // The message that a file is not larger than the limit (equal counts as within), or the empty
    // text when it needs work. `unit` is a MaxSizeUnit index; the numbers shown are in that unit.
    static std::string CheckAlreadyBelow(const std::string& path, uint64_t limit, int32_t unit);
    // The folder browser of the front end (title "対象フォルダを選択してください"); the empty text
    // when the user cancels or there is no front end to ask.
    static std::string BrowseFolder(platform::WindowHandle owner, bool allow_new_folder);
};

}  // namespace pipeline
