#include "engine/ink_colours.h"

#include <lcms2.h>

namespace engine {

void InkColours::Release::operator()(void* transform) const noexcept {
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
}

std::optional<InkColours> InkColours::FromProfile(std::span<const uint8_t> profile, bool inverted) noexcept {
    if (profile.empty()) return std::nullopt;
    cmsHPROFILE inks = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    if (inks == nullptr) return std::nullopt;
    cmsHTRANSFORM transform = nullptr;
    if (cmsGetColorSpace(inks) == cmsSigCmykData && cmsGetDeviceClass(inks) != cmsSigLinkClass) {
        if (cmsHPROFILE srgb = cmsCreate_sRGBProfile()) {
            // Relative colorimetric with black point compensation: the paper's white becomes the
            // screen's white and the press's deepest black the screen's black, as print
            // proofs are shown.
            transform = cmsCreateTransform(inks, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_RGB_8,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
            cmsCloseProfile(srgb);
        }
    }
    cmsCloseProfile(inks);
    if (transform == nullptr) return std::nullopt;
    return InkColours(transform);
}

void InkColours::Convert(const uint8_t* inks, uint8_t* rgb, uint32_t pixels) const noexcept {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_.get()), inks, rgb, pixels);
}

}  // namespace engine
