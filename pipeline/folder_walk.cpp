#include "pipeline/folder_walk.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "pipeline/file_facts.h"
#include "pipeline/planning.h"
#include "platform/directory.h"

namespace pipeline {
namespace {

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The entries of one folder, read whole before any is processed: files written into the folder
// while it is processed (outputs in place) must not show up as new inputs.
std::vector<platform::DirectoryEntry> ReadFolder(const std::string& folder) {
    std::vector<platform::DirectoryEntry> entries;
    platform::DirectoryReader reader(folder);
    for (platform::DirectoryEntry entry; reader.Next(entry);) entries.push_back(entry);
    return entries;
}

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

class Walker {
public:
    explicit Walker(const FolderWalk& walk)
        : walk_(walk), output_root_(walk.overwrite ? std::string() : CanonicalPath(walk.output_folder)) {}

    void Walk(const std::string& input_folder, const std::string& output_folder) {
        const std::vector<platform::DirectoryEntry> entries = ReadFolder(input_folder);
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
            if (!output_root_.empty() && CanonicalPath(sub_input) == output_root_) continue;
            std::string sub_output = sub_input;
            if (!walk_.overwrite) {
                sub_output = Join(output_folder, entry.name);
                if (!IsDirectory(sub_output)) mkdir(sub_output.c_str(), 0777);
            }
            Walk(sub_input, sub_output);
        }
    }

    std::vector<ImageJob> jobs;

private:
    void AddFile(const std::string& input_folder, const std::string& output_folder, const std::string& name) {
        const std::string& output = walk_.overwrite ? input_folder : output_folder;
        if (platform::PathMatchSpec(name, kJpegPattern)) {
            jobs.push_back({ImageJob::Kind::Jpeg, Join(input_folder, name), Join(output, name), true, walk_.overwrite});
        } else if (!walk_.plugin_patterns.empty() && platform::PathMatchSpec(name, walk_.plugin_patterns)) {
            jobs.push_back({ImageJob::Kind::PluginFile, Join(input_folder, name), Join(output, JpegNameFor(name)), true,
                            walk_.overwrite});
        }
    }

    const FolderWalk& walk_;
    const std::string output_root_;
};

}  // namespace

std::vector<ImageJob> WalkFolder(const FolderWalk& walk) {
    Walker walker(walk);
    walker.Walk(walk.input_folder, walk.output_folder);
    return std::move(walker.jobs);
}

}  // namespace pipeline
