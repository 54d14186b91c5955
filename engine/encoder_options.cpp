/*
 * Maps the stored settings' numbers onto the encoder's options, once per run. The compression mode
 * decides progression and Huffman optimisation. An unknown DCT number falls back to the library
 * default. The smoothing, baseline, table and sampling settings are copied over unchanged.
 */
#include "engine/encoder_options.h"

namespace engine {

EncoderOptions EncoderOptionsFromSettings(const OptionSettings& option, const AdvOptionSettings& adv) {
    EncoderOptions options;
    options.progressive = option.CompMode == kCompProgressive || option.CompMode == kCompOptimizedProgressive;
    // The optimised progressive mode sets only progressive here, not optimize_coding.
    options.optimize_coding = option.CompMode == kCompOptimized;
    switch (adv.DCTMethod) {
        case kDctFloat: options.dct_method = DctMethod::Float; break;
        case kDctIntegerSlow: options.dct_method = DctMethod::IntegerSlow; break;
        case kDctIntegerFast: options.dct_method = DctMethod::IntegerFast; break;
        default: options.dct_method = DctMethod::LibraryDefault; break;
    }
    options.smoothing = adv.SmoothingLevel;
    options.force_baseline = adv.ForceBaseline;
    options.custom_tables = adv.CustomQuantizerTable;
    options.luminance_table = adv.QuantizerTableY;
    options.chrominance_table = adv.QuantizerTableCbCr;
    options.sampling = {adv.DownsamplingY, adv.DownsamplingCb, adv.DownsamplingCr};
    return options;
}

}  // namespace engine
