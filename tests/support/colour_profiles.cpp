/*
 * Builds a small CMYK output profile with LittleCMS whose only table maps each mix of inks, each
 * fully off or fully on, to Lab. CmykProfile creates an sRGB-to-Lab transform and passes it, with
 * the ink looks, to SampleCorner through a CornerCargo. LittleCMS calls SampleCorner once for each
 * node of a two-point grid while it fills the table. The table is then placed between identity
 * curves, written as the A2B0 tag, and the profile is saved to memory.
 */
#include "tests/support/colour_profiles.h"

#include <lcms2.h>

#include <stdexcept>

namespace testsupport {
namespace {

// Everything SampleCorner needs, passed through LittleCMS's untyped cargo pointer; both pointers
// must stay valid while the table is sampled.
struct CornerCargo {
    const InkLooks* looks;
    cmsHTRANSFORM srgb_to_lab;
};

// One corner of the table: the product of the looks of the inks that are on, into Lab.
cmsInt32Number SampleCorner(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto& corner = *static_cast<const CornerCargo*>(cargo);
    const SrgbColour* inks[4] = {&corner.looks->cyan, &corner.looks->magenta, &corner.looks->yellow, &corner.looks->black};
    double mix[3] = {1, 1, 1};
    for (int ink = 0; ink < 4; ++ink) {
        // An input at half strength or more counts as the ink being on. On a two-point grid each
        // input is 0 or 0xFFFF, so every ink is either skipped or multiplied in. Example: cyan
        // looking (0,255,255) with magenta (255,0,255) gives (0,0,255).
        if (in[ink] < 0x8000) continue;
        for (int c = 0; c < 3; ++c) mix[c] *= (*inks[ink])[c] / 255.0;
    }
    // Each product in 0..1 is scaled back to 0..255 and rounded by adding a half before
    // truncating.
    const uint8_t rgb[3] = {static_cast<uint8_t>(mix[0] * 255 + 0.5), static_cast<uint8_t>(mix[1] * 255 + 0.5),
                            static_cast<uint8_t>(mix[2] * 255 + 0.5)};
    cmsDoTransform(corner.srgb_to_lab, rgb, out, 1);
    return TRUE;
}

}  // namespace

std::vector<uint8_t> CmykProfile(const InkLooks& looks) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM srgb_to_lab = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    CornerCargo cargo{&looks, srgb_to_lab};

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* to_lab = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* corners = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
    cmsStageSampleCLut16bit(corners, SampleCorner, &cargo, 0);
    // A profile's table is saved between curves on both sides; here they change nothing.
    cmsPipelineInsertStage(to_lab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(to_lab, cmsAT_END, corners);
    cmsPipelineInsertStage(to_lab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    const bool written = cmsWriteTag(profile, cmsSigAToB0Tag, to_lab);

    cmsUInt32Number bytes = 0;
    std::vector<uint8_t> saved;
    // The first save has no buffer and only reports the size; the second fills the vector. An
    // empty vector afterwards stands for any failure on the way.
    if (written && cmsSaveProfileToMem(profile, nullptr, &bytes)) {
        saved.resize(bytes);
        if (!cmsSaveProfileToMem(profile, saved.data(), &bytes)) saved.clear();
    }
    // Every handle is released on both paths before the throw below, so a failure leaks nothing.
    cmsPipelineFree(to_lab);
    cmsCloseProfile(profile);
    cmsDeleteTransform(srgb_to_lab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    if (saved.empty()) throw std::runtime_error("LittleCMS made no CMYK profile");
    return saved;
}

}  // namespace testsupport
