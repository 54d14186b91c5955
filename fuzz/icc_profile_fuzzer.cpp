// The colour-profile check that decides whether a source's profile is carried into the output;
// the profile comes from the source file's APP2 segments as they are.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/icc_profile.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> profile(data, size);
    const bool srgb = engine::IsSrgbProfile(profile);
    // A profile's verdict depends on its bytes alone.
    FUZZ_CHECK(engine::IsSrgbProfile(profile) == srgb);
    // Nothing shorter than the header and a tag count can be judged sRGB.
    if (size < 132) FUZZ_CHECK(!srgb);
    return 0;
}
