#pragma once
// Small facts about paths and files, shared by the front ends and the run: a file's size,
// whether a path is a folder, a size as text, and whether a file is already within the limit.

#include <cstdint>
#include <string>

namespace pipeline {

// 0 when the path cannot be queried; a folder counts as 0 bytes.
uint64_t QueryFileSize(const std::string& path);
// False when the path cannot be queried.
bool IsDirectory(const std::string& path);
// "%lld GB", "%lld MB", "%lld KB" or "%lld Byte", in the largest unit the size reaches.
std::string FormatByteCount(uint64_t bytes);
std::string FormatFileSize(const std::string& path);
// A byte count in a MaxSizeUnit unit (0 Byte, 1 KB, 2 MB, 3 GB): "%llu KB" when it is a whole
// number of them, otherwise with as many decimals as it takes to show a digit that is not 0 (at
// least two), cut rather than rounded so that the number shown is never more than the bytes.
std::string FormatInUnit(uint64_t bytes, int32_t unit);

// The message that a file of `size` bytes is not larger than the limit (equal counts as
// within), or the empty text when it needs work. `unit` is a MaxSizeUnit index, the numbers shown
// are in that unit (FormatInUnit); any other unit gives the empty text.
std::string AlreadyBelowMessage(const std::string& path, uint64_t size, uint64_t limit, int32_t unit);

}  // namespace pipeline
