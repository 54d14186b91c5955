/*
 * Formats byte counts for display: either in the largest unit reached, truncated to a whole
 * number, or in a chosen unit with cut decimals.
 */
#include "messages/sizes.h"

#include "engine/settings.h"

namespace messages {

std::string FormatByteCount(uint64_t bytes) {
    // The shifts drop the fraction, so 1,572,864 bytes (1.5 × 2^20) prints as "1 MB".
    if (bytes >= (1ull << 30)) return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (1ull << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1ull << 10)) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " Byte";
}

std::string FormatInUnit(uint64_t bytes, int32_t unit) {
    static constexpr const char* kUnitNames[] = {"Byte", "KB", "MB", "GB"};
    // An out-of-range unit falls back to Byte, so kUnitNames is never indexed outside its four
    // entries.
    if (unit < engine::kUnitByte || unit > engine::kUnitGB) unit = engine::kUnitByte;
    const uint64_t factor = engine::UnitFactor(unit);
    const std::string name = std::string(" ") + kUnitNames[unit];
    std::string text = std::to_string(bytes / factor);
    uint64_t remainder = bytes % factor;
    if (remainder == 0) return text + name;
    // Long division of the remainder, digit by digit: exact, and cut where it stops.
    std::string decimals;
    bool nonzero = false;
    // The loop goes on until there are two digits with one nonzero, with at most 12. With a factor
    // of 1000, a remainder of 234 gives "23" (1234 → "1.23"). A remainder of 1 runs to "001" (1001
    // → "1.001"). A remainder of 500 gives "5" because the remainder reaches 0.
    while (remainder != 0 && (decimals.size() < 2 || !nonzero) && decimals.size() < 12) {
        remainder *= 10;
        const uint64_t digit = remainder / factor;
        remainder %= factor;
        decimals += static_cast<char>('0' + digit);
        if (digit != 0) nonzero = true;
    }
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    return decimals.empty() ? text + name : text + "." + decimals + name;
}

}  // namespace messages
