// The JPEG decoding as the program does it for every input file, both ways it does it: the whole
// picture (engine::DecodeJpeg, for a picture that is turned) and the rows as they come
// (engine::DecodeJpegRows, which every upright picture takes), on the same bytes, with the
// program's kinds of limits but smaller, so that one input stays quick. The two must agree.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/jpeg/decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

// Far below the program's limits: enough for every structure of a stream, small enough that a
// header claiming a large picture, or a stream of many scans, costs milliseconds, not seconds.
// The decoder must refuse such a header before it allocates anything for the picture; the runs
// hold allocations to a few hundred megabytes (-malloc_limit_mb), so one that does not is found.
// The seeds hold streams of just as many scans as this, and one more.
engine::DecodeLimits HarnessLimits() {
    engine::DecodeLimits limits;
    limits.max_pixels = uint64_t{1} << 22;
    limits.max_scans = 64;
    return limits;
}

// Keeps the rows as the per-image work would take them, and holds the decoder to what it said in
// Begin; declines after `decline_after` calls of Rows when that is not negative.
class KeptRows : public engine::DecodedRows {
public:
    explicit KeptRows(int decline_after) : decline_after_(decline_after) {}

    bool Begin(uint32_t width, uint32_t height, int components, const engine::PictureMarkers&) override {
        FUZZ_CHECK(!begun_);
        begun_ = true;
        width_ = width;
        height_ = height;
        components_ = components;
        FUZZ_CHECK(components == 1 || components == 3);
        FUZZ_CHECK(width > 0 && height > 0);
        samples_.reserve(size_t{width} * height * static_cast<size_t>(components));
        return true;
    }
    bool Rows(const uint8_t* rows, uint32_t count) override {
        FUZZ_CHECK(begun_);
        FUZZ_CHECK(count > 0 && rows_ + count <= height_);
        const size_t bytes = size_t{width_} * count * static_cast<size_t>(components_);
        samples_.insert(samples_.end(), rows, rows + bytes);
        rows_ += count;
        return decline_after_ < 0 || ++calls_ <= decline_after_;
    }

    bool begun_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int components_ = 0;
    uint32_t rows_ = 0;
    std::vector<uint8_t> samples_;

private:
    int decline_after_;
    int calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::DecodeLimits limits = HarnessLimits();
    using Failure = engine::DecodedPicture::Failure;
    const engine::DecodedPicture picture = engine::DecodeJpeg(data, size, limits);
    if (picture.failure == Failure::TooLarge) {
        FUZZ_CHECK(uint64_t{picture.width} * picture.height > limits.max_pixels);
    }
    if (!picture.ok()) {
        FUZZ_CHECK(picture.failure != Failure::None && picture.failure != Failure::Stopped &&
                   picture.failure != Failure::Declined);
        FUZZ_CHECK(picture.samples == nullptr);
    } else {
        FUZZ_CHECK(picture.components == 1 || picture.components == 3);
        FUZZ_CHECK(picture.width > 0 && picture.height > 0);
        FUZZ_CHECK(uint64_t{picture.width} * picture.height <= limits.max_pixels);
        // The last sample is read: a buffer shorter than the picture it claims is a finding.
        const uint64_t bytes = uint64_t{picture.width} * picture.height * static_cast<uint64_t>(picture.components);
        volatile uint8_t last = picture.samples[bytes - 1];
        (void)last;
    }

    // The rows as they come, sometimes declined part of the way (the input's size picks when, so
    // that the same input always takes the same path).
    const int decline_after = size % 7 == 0 ? static_cast<int>(size % 3) : -1;
    KeptRows rows(decline_after);
    const engine::DecodedPicture streamed = engine::DecodeJpegRows(data, size, rows, limits);
    FUZZ_CHECK(streamed.samples == nullptr);
    if (streamed.failure == Failure::Declined) {
        FUZZ_CHECK(decline_after >= 0 && rows.begun_);
        return 0;
    }
    // Memory is the one thing the two ways need differently: the whole picture against a few rows.
    if (streamed.failure == Failure::OutOfMemory || picture.failure == Failure::OutOfMemory) return 0;
    FUZZ_CHECK(streamed.failure == picture.failure);
    FUZZ_CHECK(streamed.width == picture.width && streamed.height == picture.height);
    if (streamed.failure != Failure::None) return 0;
    FUZZ_CHECK(rows.begun_ && rows.width_ == picture.width && rows.height_ == picture.height &&
               rows.components_ == picture.components);
    FUZZ_CHECK(rows.rows_ == picture.height);
    FUZZ_CHECK(std::memcmp(rows.samples_.data(), picture.samples.get(), rows.samples_.size()) == 0);
    return 0;
}
