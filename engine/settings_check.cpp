#include "engine/settings_check.h"

#include <algorithm>
#include <cstring>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "engine/prepared_picture.h"

namespace engine {
namespace {

// One MCU of the largest factors.
constexpr uint32_t kSide = 32;

// libjpeg's message when it refuses these factors for a picture of `components`, or nothing.
// libjpeg itself is asked, so the check never differs from what every trial would meet.
std::optional<std::string> SamplingRefusal(const std::array<SamplingFactors, 3>& sampling, int components) {
    PreparedPicture picture;
    picture.width = kSide;
    picture.height = kSide;
    picture.components = components;
    picture.samples = platform::TryAllocate(picture.RowBytes() * kSide);
    // Without these few bytes no run can start either; the run says so itself.
    if (!picture.samples) return std::nullopt;
    std::memset(picture.samples.get(), 128, picture.RowBytes() * kSide);
    EncoderOptions options;
    options.sampling = sampling;
    const MeasuredStream stream = MeasureJpeg(picture, options, 75);
    if (stream.ok) return std::nullopt;
    return stream.error;
}

bool HasAStep(const QuantTable& table) {
    return std::any_of(table.begin(), table.end(), [](int32_t step) { return step > 0; });
}

}  // namespace

std::optional<SettingsRefusal> FindUnusableSetting(const OptionSettings& option, const AdvOptionSettings& adv) {
    const bool grey = option.GrayScale;
    if (const auto message = SamplingRefusal({adv.DownsamplingY, adv.DownsamplingCb, adv.DownsamplingCr}, grey ? 1 : 3)) {
        return SettingsRefusal{UnusableSetting::SamplingFactors, *message};
    }
    if (adv.CustomQuantizerTable) {
        if (!HasAStep(adv.QuantizerTableY)) return SettingsRefusal{UnusableSetting::LuminanceTable, {}};
        if (!grey && !HasAStep(adv.QuantizerTableCbCr)) return SettingsRefusal{UnusableSetting::ChrominanceTable, {}};
    }
    return std::nullopt;
}

std::string SettingKeys(UnusableSetting setting, bool grey) {
    switch (setting) {
        case UnusableSetting::SamplingFactors:
            return grey ? "Downsampling Y" : "Downsampling Y, Downsampling Cb, Downsampling Cr";
        case UnusableSetting::LuminanceTable: return "QuantizerTableY";
        case UnusableSetting::ChrominanceTable: return "QuantizerTableCbCr";
    }
    return {};
}

}  // namespace engine
