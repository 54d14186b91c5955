#include "engine/jpeg/encoder.h"

#include <algorithm>
#include <array>

#include "engine/jpeg/codec_error.h"
#include "engine/jpeg/memory_destination.h"
#include "platform/message_box.h"
#include "platform/replacement_file.h"

namespace engine {
namespace {

// Everything the libjpeg steps read, gathered before the recovery point is set.
struct CompressionJob {
    const EncoderInput* input;
    const ImageInfo* image;
    const AdvOptionSettings* adv;
    std::FILE* file;   // file form
    uint8_t* buffer;   // memory form
    size_t capacity;
};

void ApplyDctMethod(jpeg_compress_struct* cinfo, int32_t method) {
    switch (method) {
        case 0: cinfo->dct_method = JDCT_FLOAT; break;
        case 1: cinfo->dct_method = JDCT_ISLOW; break;
        case 2: cinfo->dct_method = JDCT_IFAST; break;
        default: break;  // libjpeg's default
    }
}

void ApplyCustomTables(jpeg_compress_struct* cinfo, const AdvOptionSettings& adv) {
    const QuantTable* tables[2] = {&adv.QuantizerTableY, &adv.QuantizerTableCbCr};
    for (int slot = 0; slot < 2; ++slot) {
        JQUANT_TBL*& table = cinfo->quant_tbl_ptrs[slot];
        if (table == nullptr) table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
        for (int i = 0; i < DCTSIZE2; ++i) table->quantval[i] = static_cast<UINT16>(ClampQuantStep((*tables[slot])[i]));
        table->sent_table = FALSE;
    }
}

void ApplySampling(jpeg_compress_struct* cinfo, const AdvOptionSettings& adv) {
    const SamplingFactors* factors[3] = {&adv.DownsamplingY, &adv.DownsamplingCb, &adv.DownsamplingCr};
    for (int c = 0; c < cinfo->num_components && c < 3; ++c) {
        cinfo->comp_info[c].h_samp_factor = factors[c]->h;
        cinfo->comp_info[c].v_samp_factor = factors[c]->v;
    }
}

// The libjpeg part of a compression. Only plain data lives here, since CoreErrorExit jumps back
// into this frame; returns false when libjpeg raised an error (its box has been shown).
bool RunCompression(jpeg_compress_struct* cinfo, CodecError* error, const CompressionJob* job) {
    cinfo->err = InstallCoreErrorExit(error);
    if (setjmp(error->recovery)) return false;

    jpeg_create_compress(cinfo);
    if (job->file) {
        jpeg_stdio_dest(cinfo, job->file);
    } else {
        UseMemoryDestination(cinfo, job->buffer, job->capacity);
    }

    const ImageInfo& image = *job->image;
    const AdvOptionSettings& adv = *job->adv;
    cinfo->image_width = image.Width;
    cinfo->image_height = image.Height;
    cinfo->input_components = job->input->components;
    cinfo->in_color_space = job->input->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(cinfo);
    if (image.Progressive == 1) jpeg_simple_progression(cinfo);
    if (image.Optimize == 1) cinfo->optimize_coding = TRUE;
    jpeg_set_quality(cinfo, image.Quality, adv.ForceBaseline != 0 ? TRUE : FALSE);
    ApplyDctMethod(cinfo, adv.DCTMethod);
    cinfo->smoothing_factor = adv.SmoothingLevel;
    if (adv.CustomQuantizerTable != 0) ApplyCustomTables(cinfo, adv);
    ApplySampling(cinfo, adv);
    // libjpeg-turbo picks its SIMD instructions itself and has no per-object mask, so the
    // enabled sets of the settings are kept and shown but do not reach the codec.

    jpeg_start_compress(cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(image.Width) * static_cast<size_t>(job->input->components);
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg only reads the rows; its interface is not const-correct.
        JSAMPROW row = const_cast<JSAMPROW>(job->input->rows + static_cast<size_t>(cinfo->next_scanline) * row_bytes);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// Runs one compression and always releases the libjpeg object. For the memory form, `size`
// receives the stream length on success.
bool Compress(const EncoderInput& input, const SettingsPair& settings, const JobContext& job, std::FILE* file,
              uint8_t* buffer, uint64_t capacity, uint64_t* size) {
    CompressionJob compression{&input, job.Image, settings.Adv, file, buffer, static_cast<size_t>(capacity)};
    jpeg_compress_struct cinfo{};
    CodecError error{};
    const bool ok = RunCompression(&cinfo, &error, &compression);
    if (ok && size) *size = MemoryDestinationStreamLength(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return ok;
}

const std::array<double, 256> MakeWeights(double weight) {
    std::array<double, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = weight * v;
    return table;
}

}  // namespace

uint8_t GreyValue(uint8_t red, uint8_t green, uint8_t blue) {
    // The products are exact table lookups of the same doubles, so the sum is evaluated exactly
    // as the formula reads.
    static const std::array<double, 256> kRed = MakeWeights(0.299);
    static const std::array<double, 256> kGreen = MakeWeights(0.587);
    static const std::array<double, 256> kBlue = MakeWeights(0.114);
    return static_cast<uint8_t>((kGreen[green] + kRed[red]) + kBlue[blue]);
}

unsigned int ClampQuantStep(int32_t value) { return static_cast<unsigned int>(std::clamp<int32_t>(value, 1, 65535)); }

bool PrepareEncoderInput(const CodecHandle& handle, const uint8_t* pixels, const ImageInfo& image,
                         EncoderInput& input) {
    if (pixels == nullptr || image.Width == 0 || image.Height == 0) return false;
    if (image.Color != 0) {
        input.rows = pixels;
        input.components = 3;
        input.grey.reset();
        return true;
    }
    const uint64_t count = static_cast<uint64_t>(image.Width) * image.Height;
    input.grey = platform::TryAllocate(count);
    if (!input.grey) {
        platform::ShowMessage(handle.Owner, "メモリ不足のため画像バッファが確保できません", platform::kAppTitle,
                              platform::kErrorStyle);
        return false;
    }
    uint8_t* out = input.grey.get();
    for (uint64_t i = 0; i < count; ++i, pixels += 3) out[i] = GreyValue(pixels[0], pixels[1], pixels[2]);
    input.rows = input.grey.get();
    input.components = 1;
    return true;
}

bool CompressPreparedToMemory(const EncoderInput& input, uint8_t* buffer, uint64_t capacity, uint64_t& size,
                              const SettingsPair& settings, const JobContext& job) {
    if (input.rows == nullptr || buffer == nullptr || job.Image->Width == 0 || job.Image->Height == 0) return false;
    return Compress(input, settings, job, nullptr, buffer, capacity, &size);
}

bool CompressToMemory(const CodecHandle& handle, const uint8_t* pixels, uint8_t* buffer, uint64_t capacity,
                      uint64_t& size, const SettingsPair& settings, const JobContext& job) {
    if (pixels == nullptr || buffer == nullptr || job.Image->Width == 0 || job.Image->Height == 0) return false;
    EncoderInput input;
    if (!PrepareEncoderInput(handle, pixels, *job.Image, input)) return false;
    return CompressPreparedToMemory(input, buffer, capacity, size, settings, job);
}

bool CompressToFile(const CodecHandle& handle, const std::string& path, const uint8_t* pixels,
                    const SettingsPair& settings, const JobContext& job) {
    EncoderInput input;
    if (!PrepareEncoderInput(handle, pixels, *job.Image, input)) return false;
    platform::ReplacementFile file(path);
    if (!file.Open()) return false;  // the caller reports a file that cannot be created
    if (!Compress(input, settings, job, file.Stream(), nullptr, 0, nullptr)) return false;
    return file.Commit();
}

}  // namespace engine
