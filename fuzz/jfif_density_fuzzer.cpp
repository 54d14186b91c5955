// The JFIF pixel density, read and written: a source's density as the decoder reads it from any
// stream, and any density (the fuzzer's first five bytes) written by both encoders (a whole
// compression, and a trial of the picture transformed once), which must write the same stream
// and give back, decoded, the density they were given.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/encoder_options.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/encoder.h"
#include "engine/searchable_picture.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int32_t kQuality = 75;

// A small picture that carries `markers`.
engine::PreparedPicture Picture(const engine::PictureMarkers& markers, bool grey) {
    engine::PreparedPicture picture;
    picture.width = 19;
    picture.height = 11;
    picture.components = grey ? 1 : 3;
    picture.samples = platform::TryAllocate(picture.RowBytes() * picture.height);
    if (!picture.samples) fuzzsupport::Fail("memory for a small picture", __FILE__, __LINE__);
    for (uint64_t i = 0; i < picture.RowBytes() * picture.height; ++i) {
        picture.samples[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    }
    picture.markers = markers;
    return picture;
}

// Writes `markers` both ways, checks the streams agree, and reads the density back.
engine::PictureMarkers WrittenAndRead(const engine::PictureMarkers& markers, bool grey) {
    const engine::EncoderOptions options;
    const engine::EncodedStream whole = engine::EncodeJpeg(Picture(markers, grey), options, kQuality);
    FUZZ_CHECK(whole.ok);
    const engine::SearchablePicture searchable = engine::MakeSearchable(Picture(markers, grey), options);
    const engine::PictureTrials trials(searchable, options);
    const engine::TrialStream trial = trials.Trials().Encode(kQuality);
    FUZZ_CHECK(trial.ok);
    FUZZ_CHECK(trial.bytes == whole.bytes);
    const engine::DecodedPicture decoded = engine::DecodeJpeg(whole.bytes.data(), whole.bytes.size());
    FUZZ_CHECK(decoded.ok());
    FUZZ_CHECK(decoded.components == (grey ? 1 : 3));
    return decoded.markers;
}

bool SameDensity(const engine::PictureMarkers& a, const engine::PictureMarkers& b) {
    return a.has_density == b.has_density && a.density_unit == b.density_unit && a.x_density == b.x_density &&
           a.y_density == b.y_density;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Bytes input(data, size);
    engine::PictureMarkers given;
    given.has_density = true;
    given.density_unit = input.U8();
    given.x_density = input.U16();
    given.y_density = input.U16();
    const bool grey = size % 2 == 1;
    FUZZ_CHECK(SameDensity(WrittenAndRead(given, grey), given));

    // Read from the rest, as from a source file; written back as the source's own.
    const std::span<const uint8_t> stream = input.Rest();
    engine::DecodeLimits limits;
    limits.max_pixels = uint64_t{1} << 16;
    limits.max_scans = 64;
    const engine::DecodedPicture source = engine::DecodeJpeg(stream.data(), stream.size(), limits);
    if (!source.ok()) return 0;
    engine::PictureMarkers read;
    read.has_density = source.markers.has_density;
    read.density_unit = source.markers.density_unit;
    read.x_density = source.markers.x_density;
    read.y_density = source.markers.y_density;
    const engine::PictureMarkers back = WrittenAndRead(read, grey);
    // Without a density of its own, libjpeg's: 1:1 without a unit.
    engine::PictureMarkers expected = read;
    if (!read.has_density) expected = {true, 0, 1, 1, {}};
    FUZZ_CHECK(SameDensity(back, expected));
    return 0;
}
