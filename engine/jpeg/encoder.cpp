#include "engine/jpeg/encoder.h"

#include <algorithm>
#include <cstdlib>

#include "engine/jpeg/codec_error.h"
#include "engine/jpeg/counting_destination.h"
#include "engine/jpeg/growing_destination.h"

namespace engine {
namespace {

// Everything the libjpeg steps read, gathered before the recovery point is set.
struct CompressionJob {
    const PreparedPicture* picture;
    const EncoderOptions* options;
    int32_t quality;
    // Where the stream goes: counted only (null), or kept whole in a buffer that grows.
    GrowingBuffer* kept;
};

void ApplyDctMethod(jpeg_compress_struct* cinfo, DctMethod method) {
    switch (method) {
        case DctMethod::Float: cinfo->dct_method = JDCT_FLOAT; break;
        case DctMethod::IntegerSlow: cinfo->dct_method = JDCT_ISLOW; break;
        case DctMethod::IntegerFast: cinfo->dct_method = JDCT_IFAST; break;
        case DctMethod::LibraryDefault: break;
    }
}

void ApplyCustomTables(jpeg_compress_struct* cinfo, const EncoderOptions& options) {
    const QuantTable* tables[2] = {&options.luminance_table, &options.chrominance_table};
    for (int slot = 0; slot < 2; ++slot) {
        JQUANT_TBL*& table = cinfo->quant_tbl_ptrs[slot];
        if (table == nullptr) table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
        for (int i = 0; i < DCTSIZE2; ++i) table->quantval[i] = static_cast<UINT16>(ClampQuantStep((*tables[slot])[i]));
        table->sent_table = FALSE;
    }
}

void ApplySampling(jpeg_compress_struct* cinfo, const EncoderOptions& options) {
    for (int c = 0; c < cinfo->num_components && c < 3; ++c) {
        cinfo->comp_info[c].h_samp_factor = options.sampling[static_cast<size_t>(c)].h;
        cinfo->comp_info[c].v_samp_factor = options.sampling[static_cast<size_t>(c)].v;
    }
}

// The libjpeg part of a compression. Only plain data lives here, since CodecErrorExit jumps back
// into this frame; returns false when libjpeg raised an error (its message is in `error`).
bool RunCompression(jpeg_compress_struct* cinfo, CodecError* error, const CompressionJob* job) {
    cinfo->err = InstallCodecErrorExit(error);
    if (setjmp(error->recovery)) return false;

    jpeg_create_compress(cinfo);
    if (job->kept) {
        UseGrowingDestination(cinfo, job->kept);
    } else {
        UseCountingDestination(cinfo);
    }

    const PreparedPicture& picture = *job->picture;
    const EncoderOptions& options = *job->options;
    cinfo->image_width = picture.width;
    cinfo->image_height = picture.height;
    cinfo->input_components = picture.components;
    cinfo->in_color_space = picture.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(cinfo);
    if (options.progressive) jpeg_simple_progression(cinfo);
    if (options.optimize_coding) cinfo->optimize_coding = TRUE;
    jpeg_set_quality(cinfo, job->quality, options.force_baseline ? TRUE : FALSE);
    ApplyDctMethod(cinfo, options.dct_method);
    cinfo->smoothing_factor = options.smoothing;
    if (options.custom_tables) ApplyCustomTables(cinfo, options);
    ApplySampling(cinfo, options);

    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg only reads the rows; its interface is not const-correct.
        JSAMPROW row = const_cast<JSAMPROW>(picture.Row(cinfo->next_scanline));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

bool Usable(const PreparedPicture& picture) {
    return picture.samples && picture.width != 0 && picture.height != 0 &&
           (picture.components == 1 || picture.components == 3);
}

}  // namespace

unsigned int ClampQuantStep(int32_t value) { return static_cast<unsigned int>(std::clamp<int32_t>(value, 1, 65535)); }

MeasuredStream MeasureJpeg(const PreparedPicture& picture, const EncoderOptions& options, int32_t quality) {
    MeasuredStream result;
    if (!Usable(picture)) return result;
    CompressionJob job{&picture, &options, quality, nullptr};
    jpeg_compress_struct cinfo{};
    CodecError error{};
    result.ok = RunCompression(&cinfo, &error, &job);
    if (result.ok) {
        result.size = CountedStreamLength(&cinfo);
    } else {
        result.error = error.message;
    }
    jpeg_destroy_compress(&cinfo);
    return result;
}

EncodedStream EncodeJpeg(const PreparedPicture& picture, const EncoderOptions& options, int32_t quality) {
    EncodedStream result;
    if (!Usable(picture)) return result;
    GrowingBuffer kept;
    CompressionJob job{&picture, &options, quality, &kept};
    jpeg_compress_struct cinfo{};
    CodecError error{};
    const bool ok = RunCompression(&cinfo, &error, &job);
    jpeg_destroy_compress(&cinfo);
    if (ok) {
        try {
            result.bytes.assign(kept.data, kept.data + kept.length);
            result.ok = true;
        } catch (const std::bad_alloc&) {
            result.error = "Insufficient memory";
        }
    } else {
        result.error = error.message;
    }
    std::free(kept.data);  // also after a failure
    return result;
}

}  // namespace engine
