// The folder walk: every JPEG file of a folder and every file the plug-ins read, then, with
// SearchSubFolder, every subfolder in the same way; outputs into a mirrored tree or in place.

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "pipeline/folder_walk.h"
#include "pipeline/thread_func.h"
#include "platform/directory.h"

namespace pipeline {
namespace {

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The entries of one folder, read whole before any is processed: files written into the folder
// while it is walked (outputs in place) must not show up as new inputs.
std::vector<platform::DirectoryEntry> ReadFolder(const std::string& folder) {
    std::vector<platform::DirectoryEntry> entries;
    platform::DirectoryReader reader(folder);
    for (platform::DirectoryEntry entry; reader.Next(entry);) entries.push_back(entry);
    return entries;
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

void CThreadFunc::WalkFolder(const std::string& input_folder, const std::string& output_folder) {
    const engine::OptionSettings& option = *Settings->Option;
    const bool overwrite = option.OverWrite != 0;
    const std::string& plugin_patterns = Context->PluginPatterns ? *Context->PluginPatterns : std::string();
    if (walk_depth_++ == 0) output_root_ = overwrite ? std::string() : CanonicalPath(output_folder);

    for (const platform::DirectoryEntry& entry : ReadFolder(input_folder)) {
        const std::string& name = entry.name;
        if (platform::PathMatchSpec(name, kJpegPattern)) {
            Context->Paths->Set(engine::JobPaths::kSource, Join(input_folder, name));
            Context->Paths->Set(engine::JobPaths::kDestination, Join(overwrite ? input_folder : output_folder, name));
            ProcessFolderJpeg();
        } else if (!plugin_patterns.empty() && platform::PathMatchSpec(name, plugin_patterns)) {
            const std::string jpeg_name = JpegNameFor(name);
            const std::string destination = Join(overwrite ? input_folder : output_folder, jpeg_name);
            if (overwrite && IsFile(destination) &&
                (platform::PathMatchSpec(jpeg_name, kJpegPattern) || platform::PathMatchSpec(jpeg_name, plugin_patterns))) {
                // In place, a.bmp would become a.jpg over the user's own a.jpg beside it.
                Warn("同じ名前のファイルが既にあるため処理をスキップします\n" + engine::StripLongPathPrefix(Join(input_folder, name)) +
                     "\n出力先\t: " + engine::StripLongPathPrefix(destination));
                Report(ImageOutcome::kSkipped, Join(input_folder, name), destination);
                continue;
            }
            Context->Paths->Set(engine::JobPaths::kSource, Join(input_folder, name));
            Context->Paths->Set(engine::JobPaths::kDestination, destination);
            ProcessPluginFile();
        }
    }

    if (option.SearchSubFolder != 0) {
        for (const platform::DirectoryEntry& entry : ReadFolder(input_folder)) {
            // Links are never folders here, so a link cannot lead the walk in a circle.
            if (!entry.is_directory || entry.name == "." || entry.name == "..") continue;
            const std::string sub_input = Join(input_folder, entry.name);
            // The output tree may lie inside the input tree; it is not an input.
            if (!overwrite && !output_root_.empty() && CanonicalPath(sub_input) == output_root_) continue;
            std::string sub_output = sub_input;
            if (!overwrite) {
                sub_output = Join(output_folder, entry.name);
                if (!CFileCtrl::IsDirectory(sub_output)) mkdir(sub_output.c_str(), 0777);
            }
            WalkFolder(sub_input, sub_output);
        }
    }
    --walk_depth_;
}

}  // namespace pipeline
