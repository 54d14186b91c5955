/*
 * Checks that decide whether a run may start, plus a name test for JPEG files.
 */
#include "pipeline/start_checks.h"

#include "engine/settings.h"

namespace pipeline {

bool IsJpegName(const std::string& path) {
    // Compares the last four characters: "a.jpg" gives ".jpg", while a name shorter than four
    // characters is compared whole and matches no ending.
    const std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (const char* ending : {".jpg", ".JPG", ".jpe", ".JPE", "jpeg", "JPEG"}) {
        if (tail == ending) return true;
    }
    return false;
}

std::optional<std::string> StartCheckMessage(const std::string& source, const std::string& destination,
                                             bool overwrite, int32_t max_size, int32_t max_size_unit) {
    if (source.empty()) return "ファイルサイズを調整する画像が指定されていません";
    if (!overwrite && destination.empty()) return "ファイルサイズ調整後の出力先が指定されていません";
    if (max_size <= 0) return "目的サイズが指定されていません";
    // Only the GB unit is checked here, so 5 GB is refused and 4 GB passes.
    if (max_size > 4 && max_size_unit == engine::kUnitGB) return "処理可能な上限ファイルサイズは4GBです";
    return std::nullopt;
}

}  // namespace pipeline
