#include "engine/target_size.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

namespace engine {
namespace {

bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The unit index a suffix names, or none; a plain number is in KB, as in a fresh settings file.
std::optional<int32_t> UnitOf(std::string unit) {
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    if (unit.empty()) return kUnitKB;
    if (unit == "b" || unit == "byte" || unit == "bytes") return kUnitByte;
    if (unit == "k" || unit == "kb") return kUnitKB;
    if (unit == "m" || unit == "mb") return kUnitMB;
    if (unit == "g" || unit == "gb") return kUnitGB;
    return std::nullopt;
}

// Said in `preferred`, or else in the largest smaller unit, or else the smallest larger one, that
// holds it as a whole number the settings can keep.
std::optional<TargetSize> InUnit(uint64_t bytes, int32_t preferred) {
    if (bytes == 0 || bytes > kLargestTargetBytes) return std::nullopt;
    std::vector<int32_t> units;
    for (int32_t u = preferred; u >= kUnitByte; --u) units.push_back(u);
    for (int32_t u = preferred + 1; u <= kUnitGB; ++u) units.push_back(u);
    for (int32_t chosen : units) {
        const uint64_t factor = UnitFactor(chosen);
        if (bytes % factor != 0) continue;
        const uint64_t count = bytes / factor;
        if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) continue;
        return TargetSize{static_cast<int32_t>(count), chosen};
    }
    return std::nullopt;
}

}  // namespace

std::optional<TargetSize> ParseSize(const std::string& text) {
    // The number: digits, at most one point with digits after it.
    size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    const std::string number = text.substr(0, end);
    const size_t point = number.find('.');
    if (number.empty() || number.find('.', point == std::string::npos ? 0 : point + 1) != std::string::npos) {
        return std::nullopt;
    }
    const std::string whole = point == std::string::npos ? number : number.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || (point != std::string::npos && fraction.empty())) return std::nullopt;
    // Enough digits for any size up to the limit, few enough that the arithmetic below fits 64 bits.
    if (whole.size() > 12 || fraction.size() > 9) return std::nullopt;
    const std::optional<int32_t> unit = UnitOf(text.substr(end));
    if (!unit) return std::nullopt;

    // Exactly, in bytes: whole * factor + fraction * factor / 10^digits, cut to a whole byte.
    const uint64_t factor = UnitFactor(*unit);
    int64_t whole_value = 0, fraction_value = 0;
    if (!whole.empty() && !ParseNumber(whole, whole_value)) return std::nullopt;
    if (!fraction.empty() && !ParseNumber(fraction, fraction_value)) return std::nullopt;
    // Checked before the product, which could otherwise wrap round to a small size.
    if (static_cast<uint64_t>(whole_value) > kLargestTargetBytes) return std::nullopt;
    uint64_t scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    const uint64_t bytes =
        static_cast<uint64_t>(whole_value) * factor + static_cast<uint64_t>(fraction_value) * factor / scale;
    return InUnit(bytes, *unit);
}

std::optional<TargetSize> TargetSizeOfBytes(uint64_t bytes) { return InUnit(bytes, kUnitGB); }

}  // namespace engine
