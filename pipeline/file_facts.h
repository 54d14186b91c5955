#pragma once
// Small facts about paths and files, shared by the front ends and the run: a file's size and
// whether a path is a folder.

#include <cstdint>
#include <string>

namespace pipeline {

// 0 when the path cannot be queried; a folder counts as 0 bytes.
uint64_t QueryFileSize(const std::string& path);
// False when the path cannot be queried.
bool IsDirectory(const std::string& path);
}  // namespace pipeline
