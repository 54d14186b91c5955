#pragma once
// The folder walk of a folder run: every JPEG file of a folder and every file the plug-ins read,
// then, with subfolders, every subfolder in the same way; outputs into a mirrored tree or in place.
// The walk only plans: it writes nothing and makes no folder, so that every output can be checked
// before anything is written.

#include <string>
#include <vector>

#include "pipeline/image_job.h"

namespace pipeline {

struct FolderWalk {
    std::string input_folder;
    std::string output_folder;  // not used when overwriting
    bool overwrite = false;
    bool subfolders = false;
    std::string plugin_patterns;  // empty when no plug-in is loaded
};

struct WalkedFolder {
    // The files' jobs, and a job for every folder that could not be read.
    std::vector<ImageJob> jobs;
    // The mirrored output folders, parents before children, the top one first: made when the run
    // starts, empty ones included.
    std::vector<std::string> output_folders;
};

WalkedFolder WalkFolder(const FolderWalk& walk);

}  // namespace pipeline
