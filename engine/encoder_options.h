#pragma once
// How a run codes its JPEG streams, made once per run from the settings. Every trial of a
// search and the written stream use the same options; only the quality changes between them.
// Whether a picture is coded in colour or grey belongs to the prepared picture, not to these.

#include <array>
#include <cstdint>

#include "engine/settings.h"

namespace engine {

enum class DctMethod { Float, IntegerSlow, IntegerFast, LibraryDefault };

struct EncoderOptions {
    bool progressive = false;      // libjpeg's simple progression
    bool optimize_coding = false;  // optimised Huffman tables (progressive streams always have them)
    DctMethod dct_method = DctMethod::IntegerSlow;
    int32_t smoothing = 0;         // libjpeg's smoothing factor, 0 (off) to 100
    bool force_baseline = true;    // quality-scaled steps are held to 255
    // With custom tables the quality scales nothing: these steps (natural order, not zigzag) are
    // used as they are, each held to 1..65535.
    bool custom_tables = false;
    QuantTable luminance_table{};
    QuantTable chrominance_table{};
    // Y, Cb, Cr; a grey picture's single component takes the first pair.
    std::array<SamplingFactors, 3> sampling{{{2, 2}, {1, 1}, {1, 1}}};

    friend bool operator==(const EncoderOptions&, const EncoderOptions&) = default;
};

// CompMode 1 and 3 are progressive, 2 optimised; DCTMethod 0, 1, 2 are float, slow integer and
// fast integer, anything else libjpeg's default.
EncoderOptions EncoderOptionsFromSettings(const OptionSettings& option, const AdvOptionSettings& adv);

}  // namespace engine
