#include "pipeline/planning.h"

#include "engine/settings.h"
#include "pipeline/file_facts.h"
#include "pipeline/folder_walk.h"

namespace pipeline {

bool IsJpegName(const std::string& path) {
    const std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (const char* ending : {".jpg", ".JPG", ".jpe", ".JPE", "jpeg", "JPEG"}) {
        if (tail == ending) return true;
    }
    return false;
}

std::string JpegNameFor(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name + ".jpg" : name.substr(0, dot + 1) + "jpg";
}

std::optional<std::string> StartRefusal(const RunRequest& request) {
    if (request.source.empty()) return "ファイルサイズを調整する画像が指定されていません";
    if (!request.overwrite && request.destination.empty()) return "ファイルサイズ調整後の出力先が指定されていません";
    if (request.max_size <= 0) return "目的サイズが指定されていません";
    if (request.max_size > 4 && request.max_size_unit == engine::kUnitGB) return "処理可能な上限ファイルサイズは4GBです";
    return std::nullopt;
}

std::optional<std::string> FolderOutputRefusal(const RunRequest& request) {
    if (request.kind != InputKind::Folder || request.overwrite || IsDirectory(request.destination)) return std::nullopt;
    return kInvalidOutputFolderMessage;
}

std::vector<ImageJob> PlanJobs(const RunRequest& request) {
    switch (request.kind) {
        case InputKind::Folder:
            return WalkFolder(FolderWalk{request.source, request.destination, request.overwrite, request.subfolders,
                                         request.plugin_patterns});
        case InputKind::Clipboard:
            return {ImageJob{ImageJob::Kind::Clipboard, kClipboardMarker, request.destination, false, false}};
        case InputKind::PluginFile:
            return {ImageJob{ImageJob::Kind::PluginFile, request.source, request.destination, false, false}};
        case InputKind::File:
            break;
    }
    // A single file over itself: the destination is the source for this run only.
    const std::string destination = request.overwrite ? request.source : request.destination;
    return {ImageJob{ImageJob::Kind::Jpeg, request.source, destination, false, request.overwrite}};
}

}  // namespace pipeline
