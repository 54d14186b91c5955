/*
 * Translates EncoderOptions into the fields of a libjpeg compress object. ApplyEncoderOptions
 * starts from jpeg_set_defaults, then applies progression, Huffman optimisation and quality before
 * the DCT method, smoothing, custom tables and sampling, so each later step overwrites what the
 * defaults and jpeg_set_quality had set. ApplySampleOptions repeats only the defaults, the DCT
 * method, smoothing and sampling. Custom table steps pass through ClampQuantStep, whose ceiling
 * depends on the DCT method.
 */
#include "engine/jpeg/encoder_setup.h"

#include <algorithm>

namespace engine {
namespace {

// LibraryDefault leaves dct_method as jpeg_set_defaults set it, so the defaults must already have
// been applied.
void SetDctMethod(j_compress_ptr cinfo, DctMethod method) {
    switch (method) {
        case DctMethod::Float: cinfo->dct_method = JDCT_FLOAT; break;
        case DctMethod::IntegerSlow: cinfo->dct_method = JDCT_ISLOW; break;
        case DctMethod::IntegerFast: cinfo->dct_method = JDCT_IFAST; break;
        case DctMethod::LibraryDefault: break;  // whatever jpeg_set_defaults chose
    }
}

// libjpeg's default DCT is the slow integer one.
constexpr int32_t kSlowIntegerLargestStep = 8191;   // times 8 stays below 65536
constexpr int32_t kFastIntegerLargestStep = 5906;   // times the largest scale factor (22725 / 2048)
constexpr int32_t kLargestStep = 65535;             // what a 16-bit table holds

// Overwrites slots 0 and 1 after jpeg_set_quality has filled them, allocating a table only for an
// empty slot; clearing sent_table marks each table as still to be written into the stream.
void SetCustomTables(j_compress_ptr cinfo, const EncoderOptions& options) {
    const QuantTable* tables[2] = {&options.luminance_table, &options.chrominance_table};
    for (int slot = 0; slot < 2; ++slot) {
        JQUANT_TBL*& table = cinfo->quant_tbl_ptrs[slot];
        if (table == nullptr) table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
        for (int i = 0; i < DCTSIZE2; ++i) {
            table->quantval[i] = static_cast<UINT16>(ClampQuantStep((*tables[slot])[i], options.dct_method));
        }
        table->sent_table = FALSE;
    }
}

// Only the first three components take factors from the options; a grey input has one component,
// so only options.sampling[0] is read.
void SetSampling(j_compress_ptr cinfo, const EncoderOptions& options) {
    for (int c = 0; c < cinfo->num_components && c < 3; ++c) {
        cinfo->comp_info[c].h_samp_factor = options.sampling[c].h;
        cinfo->comp_info[c].v_samp_factor = options.sampling[c].v;
    }
}

}  // namespace

// Example: 9000 with IntegerSlow gives 8191, 0 or a negative step gives 1, and 70000 with Float
// gives 65535.
unsigned int ClampQuantStep(int32_t value, DctMethod method) {
    int32_t largest = kSlowIntegerLargestStep;
    if (method == DctMethod::IntegerFast) largest = kFastIntegerLargestStep;
    if (method == DctMethod::Float) largest = kLargestStep;
    return static_cast<unsigned int>(std::clamp<int32_t>(value, 1, largest));
}

void SetInputFormat(j_compress_ptr cinfo, uint32_t width, uint32_t height, int components) {
    cinfo->image_width = width;
    cinfo->image_height = height;
    cinfo->input_components = components;
    cinfo->in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
}

// Order matters: jpeg_set_quality rebuilds the quantisation tables, so the custom tables have to
// come after it to replace them.
void ApplyEncoderOptions(j_compress_ptr cinfo, const EncoderOptions& options, int quality) {
    jpeg_set_defaults(cinfo);
    if (options.progressive) jpeg_simple_progression(cinfo);
    if (options.optimize_coding) cinfo->optimize_coding = TRUE;
    jpeg_set_quality(cinfo, quality, options.force_baseline ? TRUE : FALSE);
    SetDctMethod(cinfo, options.dct_method);
    cinfo->smoothing_factor = options.smoothing;
    if (options.custom_tables) SetCustomTables(cinfo, options);
    SetSampling(cinfo, options);
}

void ApplyPictureDensity(j_compress_ptr cinfo, const PictureMarkers& markers) {
    if (!markers.has_density) return;
    cinfo->density_unit = markers.density_unit;
    cinfo->X_density = markers.x_density;
    cinfo->Y_density = markers.y_density;
}

void WritePictureProfile(j_compress_ptr cinfo, const PictureMarkers& markers) {
    if (markers.icc_profile.empty()) return;
    jpeg_write_icc_profile(cinfo, markers.icc_profile.data(), static_cast<unsigned int>(markers.icc_profile.size()));
}

void ApplySampleOptions(j_compress_ptr cinfo, const EncoderOptions& options) {
    jpeg_set_defaults(cinfo);
    SetDctMethod(cinfo, options.dct_method);
    cinfo->smoothing_factor = options.smoothing;
    SetSampling(cinfo, options);
}

}  // namespace engine
