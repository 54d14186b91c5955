// The BMP plug-in through its entry points, as the host drives it (fuzz/plugin_entry_points.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/plugin_entry_points.h"

namespace {

// Run-length pictures may claim their full size in a handful of bytes; the reader allows 2^28
// pixels, which would take seconds an input. A smaller picture covers the same code.
constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DrivePlugin(data, size, kMaxPixels);
    return 0;
}
