/*
 * Answers questions about paths by calling stat on the long-path-prefixed name, and turns byte
 * counts into text. FormatSize and CheckAlreadyBelow both get their size from QueryFileSize. A
 * path that cannot be queried, or a folder, therefore counts as 0 bytes, and with a valid unit it
 * is reported as already within the limit.
 */
#include "pipeline/file_ctrl.h"

#include <sys/stat.h>

#include "engine/run_records.h"
#include "engine/settings.h"
#include "platform/folder_browser.h"

namespace pipeline {

uint64_t CFileCtrl::QueryFileSize(const std::string& path) {
    struct stat info {};
    if (stat(engine::AddLongPathPrefix(path).c_str(), &info) != 0) return 0;
    // A folder counts as 0 bytes: one named like a JPEG file is reported as already small enough.
    return S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
}

bool CFileCtrl::IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(engine::AddLongPathPrefix(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CFileCtrl::FormatByteCount(uint64_t bytes) {
    // Each unit shift drops the remainder, so 1,572,864 bytes becomes 1 and shows as "1 MB", while
    // 1023 shows as "1023 Byte".
    if (bytes >= (1ull << 30)) return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (1ull << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1ull << 10)) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " Byte";
}

std::string CFileCtrl::FormatSize(const std::string& path) { return FormatByteCount(QueryFileSize(path)); }

std::string CFileCtrl::CheckAlreadyBelow(const std::string& path, uint64_t limit, int32_t unit) {
    const uint64_t size = QueryFileSize(path);
    if (limit < size) return {};
    static constexpr const char* kUnitNames[] = {"Byte", "KB", "MB", "GB"};
    // The range check comes before kUnitNames is indexed. An out-of-range unit gives the empty
    // text, the same answer as a file that still needs work.
    if (unit < engine::kUnitByte || unit > engine::kUnitGB) return {};
    const uint64_t factor = engine::UnitFactor(unit);
    const std::string name = kUnitNames[unit];
    // Both numbers use integer division by the unit's factor and round down, so a file just under
    // the limit can show the same number as the limit. The path is shown without its long-path
    // prefix.
    return "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " +
           engine::StripLongPathPrefix(path) + "\n画像ファイルサイズ\t: " + std::to_string(size / factor) + " " + name +
           "\n上限サイズ\t: " + std::to_string(limit / factor) + " " + name;
}

std::string CFileCtrl::BrowseFolder(platform::WindowHandle owner, bool allow_new_folder) {
    return platform::BrowseFolder(owner, "対象フォルダを選択してください", allow_new_folder);
}

}  // namespace pipeline
