#pragma once
// A CMYK picture's inks turned into sRGB colours through the picture's own colour profile
// (LittleCMS), which says what its inks look like on paper. The inks alone say little: the same
// numbers print differently on every press, and a plain 1 - ink guess is too bright and too
// saturated for most of them. sRGB is what every viewer takes an untagged picture for, so the
// converted picture needs no profile of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace engine {

class InkColours {
public:
    // None when the profile is no CMYK profile that a conversion can be made from (damaged, of
    // another colour space, a device link) or memory is short: the caller then keeps to its own
    // guess. `inverted`: the inks are stored as 255 - ink, as Adobe applications store them.
    static std::optional<InkColours> FromProfile(std::span<const uint8_t> profile, bool inverted) noexcept;

    // `pixels` C, M, Y, K quadruples into as many R, G, B triples.
    void Convert(const uint8_t* inks, uint8_t* rgb, uint32_t pixels) const noexcept;

private:
    struct Release {
        void operator()(void* transform) const noexcept;
    };
    explicit InkColours(void* transform) : transform_(transform) {}
    std::unique_ptr<void, Release> transform_;
};

}  // namespace engine
