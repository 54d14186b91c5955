#include "pipeline/folder_walk.h"

#include <algorithm>
#include <cerrno>

#include "pipeline/planning.h"
#include "platform/directory.h"
#include "platform/file_identity.h"

namespace pipeline {
namespace {

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

class Walker {
public:
    explicit Walker(const FolderWalk& walk)
        : walk_(walk), output_root_(walk.overwrite ? std::nullopt : platform::ResolvePath(walk.output_folder)) {}

    void Walk(const std::string& input_folder, const std::string& output_folder) {
        // The entries of one folder are read whole before any is processed: files written into
        // the folder while it is processed (outputs in place) must not show up as new inputs.
        std::vector<platform::DirectoryEntry> entries;
        platform::DirectoryReader reader(input_folder);
        for (platform::DirectoryEntry entry; reader.Next(entry);) entries.push_back(entry);
        // In name order (bytes), the same on every machine and file system, so that the outputs
        // and the summary come in an order a person can follow.
        std::sort(entries.begin(), entries.end(),
                  [](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) { return a.name < b.name; });
        if (!reader.IsOpen() || reader.Error() != 0) {
            // A folder of mode 000, a path too long to open: said and counted, never passed over.
            ImageJob unreadable{ImageJob::Kind::UnreadableFolder, input_folder, output_folder, true, walk_.overwrite};
            unreadable.error = reader.Error() != 0 ? reader.Error() : EIO;
            result.jobs.push_back(std::move(unreadable));
            if (!reader.IsOpen()) return;
        }
        // A folder named like a picture is walked as a folder, never taken for a file.
        for (const platform::DirectoryEntry& entry : entries) {
            if (!entry.is_directory) AddFile(input_folder, output_folder, entry.name);
        }
        if (!walk_.subfolders) return;
        for (const platform::DirectoryEntry& entry : entries) {
            // Links are never folders here, so a link cannot lead the walk in a circle.
            if (!entry.is_directory || entry.name == "." || entry.name == "..") continue;
            const std::string sub_input = Join(input_folder, entry.name);
            // The output tree may lie inside the input tree; it is not an input.
            if (output_root_ && platform::ResolvePath(sub_input) == output_root_) continue;
            std::string sub_output = sub_input;
            if (!walk_.overwrite) {
                sub_output = Join(output_folder, entry.name);
                result.output_folders.push_back(sub_output);
            }
            Walk(sub_input, sub_output);
        }
    }

    WalkedFolder result;

private:
    void AddFile(const std::string& input_folder, const std::string& output_folder, const std::string& name) {
        const std::string& output = walk_.overwrite ? input_folder : output_folder;
        if (platform::PathMatchSpec(name, kJpegPattern)) {
            result.jobs.push_back(
                {ImageJob::Kind::Jpeg, Join(input_folder, name), Join(output, name), true, walk_.overwrite});
        } else if (!walk_.plugin_patterns.empty() && platform::PathMatchSpec(name, walk_.plugin_patterns)) {
            result.jobs.push_back({ImageJob::Kind::PluginFile, Join(input_folder, name), Join(output, JpegNameFor(name)),
                                   true, walk_.overwrite});
        }
    }

    const FolderWalk& walk_;
    const std::optional<platform::PathIdentity> output_root_;
};

}  // namespace

WalkedFolder WalkFolder(const FolderWalk& walk) {
    Walker walker(walk);
    if (!walk.overwrite) walker.result.output_folders.push_back(walk.output_folder);
    walker.Walk(walk.input_folder, walk.output_folder);
    return std::move(walker.result);
}

}  // namespace pipeline
