#pragma once
// Sizes as a person reads them.

#include <cstdint>
#include <string>

namespace messages {

// "%lld GB", "%lld MB", "%lld KB" or "%lld Byte", in the largest unit the size reaches.
std::string FormatByteCount(uint64_t bytes);
// A byte count in a MaxSizeUnit unit (0 Byte, 1 KB, 2 MB, 3 GB): "%llu KB" when it is a whole
// number of them, otherwise with as many decimals as it takes to show a digit that is not 0 (at
// least two), cut rather than rounded so that the number shown is never more than the bytes.
std::string FormatInUnit(uint64_t bytes, int32_t unit);

}  // namespace messages
