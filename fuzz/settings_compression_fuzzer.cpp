// The settings applied to a compression: a settings file of the fuzzer's bytes, read as the
// desktop program reads it at start (engine::LoadSettings); when the checks before a run let it
// start, every picture must code under it, whatever its size and kind, at any quality, and both
// encoders (a whole compression, and a trial of the picture transformed once) write the same
// stream, which decodes to the picture's size and kind.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/encoder_options.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/encoder.h"
#include "engine/searchable_picture.h"
#include "engine/settings_check.h"
#include "engine/settings_file.h"
#include "fuzz/fuzz_support.h"

namespace {

// A picture of the input's own size (the size picks, so that an input always makes the same one):
// odd sides and sides below a block test the edges of the sampling.
engine::PreparedPicture Picture(size_t size, bool grey) {
    engine::PreparedPicture picture;
    picture.width = static_cast<uint32_t>(1 + size % 37);
    picture.height = static_cast<uint32_t>(1 + (size / 37) % 29);
    picture.components = grey ? 1 : 3;
    picture.samples = platform::TryAllocate(picture.RowBytes() * picture.height);
    if (!picture.samples) fuzzsupport::Fail("memory for a small picture", __FILE__, __LINE__);
    for (uint64_t i = 0; i < picture.RowBytes() * picture.height; ++i) {
        picture.samples[i] = static_cast<uint8_t>((i * 29) ^ (i >> 2));
    }
    return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::ProcessTempDir::Path() + "/" + engine::kSettingsFileName;
    FUZZ_CHECK(fuzzsupport::WriteWholeFile(path, std::span<const uint8_t>(data, size)));
    const engine::Settings settings = engine::LoadSettings(path, engine::FrontEnd::Desktop).settings;
    // Refused before a run: nothing is coded under them.
    if (engine::IntervalCheck(settings.option)) return 0;
    if (engine::FindUnusableSetting(settings.option, settings.adv)) return 0;

    const engine::EncoderOptions options = engine::EncoderOptionsFromSettings(settings.option, settings.adv);
    const bool grey = settings.option.GrayScale;
    const int32_t quality = static_cast<int32_t>(size % 101);
    const engine::PreparedPicture picture = Picture(size, grey);
    const engine::EncodedStream whole = engine::EncodeJpeg(picture, options, quality);
    FUZZ_CHECK(whole.ok);
    const engine::MeasuredStream measured = engine::MeasureJpeg(picture, options, quality);
    FUZZ_CHECK(measured.ok && measured.size == whole.bytes.size());

    const engine::SearchablePicture searchable = engine::MakeSearchable(Picture(size, grey), options);
    const engine::PictureTrials trials(searchable, options);
    const engine::TrialStream trial = trials.Trials().Encode(quality);
    FUZZ_CHECK(trial.ok);
    FUZZ_CHECK(trial.bytes == whole.bytes);

    const engine::DecodedPicture decoded = engine::DecodeJpeg(whole.bytes.data(), whole.bytes.size());
    FUZZ_CHECK(decoded.ok());
    FUZZ_CHECK(decoded.width == picture.width && decoded.height == picture.height);
    FUZZ_CHECK(decoded.components == picture.components);
    return 0;
}
