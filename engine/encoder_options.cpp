#include "engine/encoder_options.h"

namespace engine {

EncoderOptions EncoderOptionsFromSettings(const OptionSettings& option, const AdvOptionSettings& adv) {
    EncoderOptions options;
    options.progressive = option.CompMode == kCompProgressive || option.CompMode == kCompOptimizedProgressive;
    options.optimize_coding = option.CompMode == kCompOptimized;
    switch (adv.DCTMethod) {
        case 0: options.dct_method = DctMethod::Float; break;
        case 1: options.dct_method = DctMethod::IntegerSlow; break;
        case 2: options.dct_method = DctMethod::IntegerFast; break;
        default: options.dct_method = DctMethod::LibraryDefault; break;
    }
    options.smoothing = adv.SmoothingLevel;
    options.force_baseline = adv.ForceBaseline != 0;
    options.custom_tables = adv.CustomQuantizerTable != 0;
    options.luminance_table = adv.QuantizerTableY;
    options.chrominance_table = adv.QuantizerTableCbCr;
    options.sampling = {adv.DownsamplingY, adv.DownsamplingCb, adv.DownsamplingCr};
    return options;
}

}  // namespace engine
