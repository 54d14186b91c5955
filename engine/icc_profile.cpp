/*
 * Reads an ICC profile's big-endian bytes directly, checking each offset against the profile's
 * length before it reads there. IsSrgbProfile looks up the three colorant tags through Colorant
 * and compares each with sRGB's values through Near. AssembleProfile sorts and joins the APP2
 * pieces a JPEG carries, and ProfileFitsComponents compares the header's colour space with the
 * sample count.
 */
#include "engine/icc_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace engine {
namespace {

// The tag count sits right after the 128-byte header, and the 12-byte tag entries (signature,
// offset, size) follow from byte 132.
constexpr size_t kHeaderBytes = 128;
constexpr size_t kTagEntryBytes = 12;
constexpr size_t kColourSpaceAt = 16;
// Each of the three XYZ components may differ from the expected value by at most this much.
constexpr double kTolerance = 0.001;

// sRGB's colorants, adapted to the profile connection space's D50 white.
constexpr std::array<double, 3> kRed = {0.4361, 0.2225, 0.0139};
constexpr std::array<double, 3> kGreen = {0.3851, 0.7169, 0.0971};
constexpr std::array<double, 3> kBlue = {0.1431, 0.0606, 0.7141};

// Callers ensure that `at` + 4 lies within `bytes`.
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | static_cast<uint32_t>(bytes[at + 3]);
}

// The XYZ value of a colorant tag: an 'XYZ ' type of three s15Fixed16 numbers; none when the tag
// is missing, short, of another type, or outside the profile.
std::optional<std::array<double, 3>> Colorant(std::span<const uint8_t> profile, const char* signature) {
    if (profile.size() < kHeaderBytes + 4) return std::nullopt;
    const uint64_t count = ReadU32(profile, kHeaderBytes);
    // The count may not exceed the entries that fit: a 200-byte profile holds at most (200 - 132)
    // / 12 = 5, and any larger count is treated as unreadable.
    if (count > (profile.size() - kHeaderBytes - 4) / kTagEntryBytes) return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t entry = kHeaderBytes + 4 + static_cast<size_t>(i) * kTagEntryBytes;
        // The first entry with the signature decides the result, even when its data then proves
        // unreadable.
        if (std::memcmp(profile.data() + entry, signature, 4) != 0) continue;
        const uint64_t offset = ReadU32(profile, entry + 4);
        const uint64_t size = ReadU32(profile, entry + 8);
        // An XYZ tag needs 20 bytes: type, reserved, three numbers. Comparing the offset first
        // keeps the subtraction from wrapping.
        if (size < 20 || offset > profile.size() || profile.size() - offset < 20) return std::nullopt;
        if (std::memcmp(profile.data() + offset, "XYZ ", 4) != 0) return std::nullopt;
        std::array<double, 3> xyz{};
        for (size_t c = 0; c < 3; ++c) {
            // An s15Fixed16 value is signed and counts in 1/65536, so 0x00006FA2 gives 28578 /
            // 65536 ≈ 0.4361.
            xyz[c] = static_cast<int32_t>(ReadU32(profile, static_cast<size_t>(offset) + 8 + c * 4)) / 65536.0;
        }
        return xyz;
    }
    return std::nullopt;
}

bool Near(const std::optional<std::array<double, 3>>& value, const std::array<double, 3>& expected) {
    if (!value) return false;
    for (size_t c = 0; c < 3; ++c) {
        if (std::fabs((*value)[c] - expected[c]) > kTolerance) return false;
    }
    return true;
}

}  // namespace

// A colorant that is missing or unreadable fails Near, so such a profile is never judged sRGB.
bool IsSrgbProfile(std::span<const uint8_t> profile) {
    return Near(Colorant(profile, "rXYZ"), kRed) && Near(Colorant(profile, "gXYZ"), kGreen) &&
           Near(Colorant(profile, "bXYZ"), kBlue);
}

AssembledProfile AssembleProfile(const std::vector<std::span<const uint8_t>>& pieces) {
    AssembledProfile assembled;
    // No pieces means no profile: empty bytes, not incomplete.
    if (pieces.empty()) return assembled;
    for (const auto& piece : pieces) {
        // Every piece must hold at least its sequence number and count.
        if (piece.size() < 2) {
            assembled.incomplete = true;
            return assembled;
        }
    }
    std::vector<std::span<const uint8_t>> ordered = pieces;
    // The stable sort keeps pieces with equal numbers next to each other, so a repeat fails the
    // run check below.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    // A lone piece is the whole profile, whatever its number, unless it counts others.
    const unsigned first = ordered.size() == 1 ? ordered.front()[0] : std::min<unsigned>(ordered.front()[0], 2);
    bool whole = ordered.size() == 1 || first <= 1;
    for (size_t i = 0; whole && i < ordered.size(); ++i) {
        whole = ordered[i][0] == first + i && ordered[i][1] <= ordered.size();
    }
    if (!whole) {
        assembled.incomplete = true;
        return assembled;
    }
    // The two header bytes of each piece are dropped, and the rest is joined in sequence order.
    for (const auto& piece : ordered) assembled.bytes.insert(assembled.bytes.end(), piece.begin() + 2, piece.end());
    return assembled;
}

bool ProfileFitsComponents(std::span<const uint8_t> profile, int components) {
    if (profile.size() < kHeaderBytes) return false;
    // Any count other than 3 or 1 has no fitting colour space and gives false.
    const char* wanted = components == 3 ? "RGB " : components == 1 ? "GRAY" : nullptr;
    return wanted != nullptr && std::memcmp(profile.data() + kColourSpaceAt, wanted, 4) == 0;
}

}  // namespace engine
