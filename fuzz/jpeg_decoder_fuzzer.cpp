// The JPEG decoding as the program does it for every input file: engine::DecodeJpeg on the
// file's bytes, with the program's kinds of limits but smaller, so that one input stays quick.

#include <cstddef>
#include <cstdint>

#include "engine/jpeg/decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

// Far below the program's limits: enough for every structure of a stream, small enough that a
// header claiming a large picture, or a stream of many scans, costs milliseconds, not seconds.
// The decoder must refuse such a header before it allocates anything for the picture; the runs
// hold allocations to a few hundred megabytes (-malloc_limit_mb), so one that does not is found.
engine::DecodeLimits HarnessLimits() {
    engine::DecodeLimits limits;
    limits.max_pixels = uint64_t{1} << 22;
    limits.max_scans = 64;
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::DecodeLimits limits = HarnessLimits();
    const engine::DecodedPicture picture = engine::DecodeJpeg(data, size, limits);
    using Failure = engine::DecodedPicture::Failure;
    if (picture.failure == Failure::TooLarge) {
        FUZZ_CHECK(uint64_t{picture.width} * picture.height > limits.max_pixels);
    }
    if (!picture.ok()) {
        FUZZ_CHECK(picture.failure != Failure::None && picture.failure != Failure::Stopped);
        FUZZ_CHECK(picture.samples == nullptr);
        return 0;
    }
    FUZZ_CHECK(picture.components == 1 || picture.components == 3);
    FUZZ_CHECK(picture.width > 0 && picture.height > 0);
    FUZZ_CHECK(uint64_t{picture.width} * picture.height <= limits.max_pixels);
    // The last sample is read: a buffer shorter than the picture it claims is a finding.
    const uint64_t bytes = uint64_t{picture.width} * picture.height * static_cast<uint64_t>(picture.components);
    volatile uint8_t last = picture.samples[bytes - 1];
    (void)last;
    return 0;
}
