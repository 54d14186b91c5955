#include "engine/settings.h"

#include "engine/settings_table.h"


namespace engine {

const QuantTable kDefaultQuantizerTableY = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  66,   //
    14, 13, 16, 24, 40,  57,  69,  57,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 36, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,   //
};

const QuantTable kDefaultQuantizerTableCbCr = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
};

// The defaults are the settings table's.
OptionSettings DefaultOptionSettings() { return DefaultSettings().option; }

AdvOptionSettings DefaultAdvOptionSettings() { return DefaultSettings().adv; }

uint64_t UnitFactor(int32_t unit) {
    switch (unit) {
        case kUnitKB: return 1024ull;
        case kUnitMB: return 1048576ull;
        case kUnitGB: return 1073741824ull;
        default: return 1ull;
    }
}

uint64_t TargetBytes(int32_t max_size, int32_t unit) {
    // A negative size wraps, as the unsigned target of the original arithmetic does; the start
    // command refuses sizes of 0 and below before a run is set up.
    return static_cast<uint64_t>(static_cast<int64_t>(max_size)) * UnitFactor(unit);
}

}  // namespace engine
