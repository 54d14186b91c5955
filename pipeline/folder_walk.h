#pragma once
// The folder walk of a folder run: every JPEG file of a folder and every file the plug-ins read,
// then, with subfolders, every subfolder in the same way; outputs into a mirrored tree or in place.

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

std::vector<ImageJob> WalkFolder(const FolderWalk& walk);

}  // namespace pipeline
