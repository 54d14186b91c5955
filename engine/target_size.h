#pragma once
// A target as people write it ("300KB", "1.5MB") and as the settings hold it (MaxSize in a
// MaxSizeUnit), read in one place for the command line and the library.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/settings.h"

namespace engine {

// A target as the settings hold it: MaxSize in a MaxSizeUnit.
struct TargetSize {
    int32_t max_size = 0;
    int32_t unit = 0;
    friend bool operator==(const TargetSize&, const TargetSize&) = default;
};

// The largest target: what a run can be given in any unit.
inline constexpr uint64_t kLargestTargetBytes = uint64_t{4} << 30;

// "300KB", "300k", "1.5MB", "2m", "4GB", "120000B" and the like (a plain number is in KB, 1024
// bytes), as the settings hold it: in the unit given, or the largest smaller one in which the size
// is a whole number. None for anything else, for 0, and for more than kLargestTargetBytes.
std::optional<TargetSize> ParseSize(const std::string& text);

// A number of bytes as the settings hold it, in the largest unit that keeps it whole (300 KB for
// 307200); none for 0 and for more than kLargestTargetBytes.
std::optional<TargetSize> TargetSizeOfBytes(uint64_t bytes);

}  // namespace engine
