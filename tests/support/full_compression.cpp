/*
 * Compresses packed RGB or grey samples in memory with libjpeg, applying the encoder options one
 * after another, and adds two helpers for pictures and streams. CompressInFull owns the libjpeg
 * structures and the output buffer and hands them, with a Job of plain data, to Compress.
 * Compress's error handler jumps back, so a refusal ends as false with libjpeg's message instead
 * of ending the process. FirstChannel turns an RGB picture into grey samples, and StuffedBytes
 * counts the stuffed zeros in a stream's coded data.
 */
#include "tests/support/full_compression.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace testsupport {
namespace {

// The manager must stay the first field: JumpWithMessage casts cinfo->err, which points at it,
// back to the whole Failure.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's error exit, which would end the process. It formats the message
// into the Failure and jumps back to the setjmp in Compress, which then returns false.
[[noreturn]] void JumpWithMessage(j_common_ptr cinfo) {
    Failure* failure = reinterpret_cast<Failure*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, failure->message);
    std::longjmp(failure->recovery, 1);
}

// Warnings are dropped, not printed.
void Quiet(j_common_ptr) {}

struct Job {
    const uint8_t* samples;
    uint32_t width;
    uint32_t height;
    int components;
    const engine::EncoderOptions* options;
    int quality;
};

// Plain data only between the setjmp and libjpeg.
bool Compress(jpeg_compress_struct* cinfo, Failure* failure, unsigned char** stream, unsigned long* length,
              const Job* job) {
    cinfo->err = jpeg_std_error(&failure->manager);
    failure->manager.error_exit = JumpWithMessage;
    failure->manager.output_message = Quiet;
    // A libjpeg error lands here a second time, returning false. The caller's frame holds the
    // structures and buffer, so it can still destroy and free them.
    if (setjmp(failure->recovery)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, stream, length);
    cinfo->image_width = job->width;
    cinfo->image_height = job->height;
    cinfo->input_components = job->components;
    cinfo->in_color_space = job->components == 3 ? JCS_RGB : JCS_GRAYSCALE;

    const engine::EncoderOptions& options = *job->options;
    jpeg_set_defaults(cinfo);
    if (options.progressive) jpeg_simple_progression(cinfo);
    if (options.optimize_coding) cinfo->optimize_coding = TRUE;
    // With force_baseline, the scaled table entries are limited to 255.
    jpeg_set_quality(cinfo, job->quality, options.force_baseline ? TRUE : FALSE);
    if (options.dct_method == engine::DctMethod::Float) cinfo->dct_method = JDCT_FLOAT;
    if (options.dct_method == engine::DctMethod::IntegerSlow) cinfo->dct_method = JDCT_ISLOW;
    if (options.dct_method == engine::DctMethod::IntegerFast) cinfo->dct_method = JDCT_IFAST;
    cinfo->smoothing_factor = options.smoothing;
    // Custom tables replace the ones jpeg_set_quality just made, so they must come after that
    // call.
    if (options.custom_tables) {
        const engine::QuantTable* tables[2] = {&options.luminance_table, &options.chrominance_table};
        for (int slot = 0; slot < 2; ++slot) {
            if (cinfo->quant_tbl_ptrs[slot] == nullptr) {
                cinfo->quant_tbl_ptrs[slot] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
            }
            for (int i = 0; i < DCTSIZE2; ++i) {
                // The largest step each DCT's 16-bit divisors allow: 8191 for the slow integer DCT
                // (also libjpeg's default), 5906 for the fast one, 65535 for the float one.
                const int largest = options.dct_method == engine::DctMethod::Float         ? 65535
                                    : options.dct_method == engine::DctMethod::IntegerFast ? 5906
                                                                                           : 8191;
                // Each entry is clamped to 1..largest. Example: with the slow integer DCT, 0
                // becomes 1 and 9000 becomes 8191.
                cinfo->quant_tbl_ptrs[slot]->quantval[i] = static_cast<UINT16>(std::clamp((*tables[slot])[i], 1, largest));
            }
            // Marks the table as not yet written, so it goes into this stream.
            cinfo->quant_tbl_ptrs[slot]->sent_table = FALSE;
        }
    }
    // A grey image has one component and takes only the first sampling pair; at most three pairs
    // are read from the options.
    for (int c = 0; c < cinfo->num_components && c < 3; ++c) {
        cinfo->comp_info[c].h_samp_factor = options.sampling[c].h;
        cinfo->comp_info[c].v_samp_factor = options.sampling[c].v;
    }

    jpeg_start_compress(cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(job->width) * job->components;
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg's row type is not const, but compression only reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(job->samples + cinfo->next_scanline * row_bytes);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

FullStream CompressInFull(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, int components,
                          const engine::EncoderOptions& options, int quality) {
    jpeg_compress_struct cinfo{};
    Failure failure{};
    unsigned char* stream = nullptr;
    unsigned long length = 0;
    const Job job{samples.data(), width, height, components, &options, quality};
    FullStream result;
    if (Compress(&cinfo, &failure, &stream, &length, &job)) {
        // The bytes are copied out before the buffer is freed below.
        result.bytes.assign(stream, stream + length);
    } else {
        result.error = failure.message;
    }
    // Runs on both paths: jpeg_mem_dest's buffer is malloc'd and still needs free after a failure.
    jpeg_destroy_compress(&cinfo);
    std::free(stream);
    return result;
}

std::vector<uint8_t> FirstChannel(const Rgb& picture) {
    std::vector<uint8_t> grey;
    for (size_t i = 0; i < picture.pixels.size(); i += 3) grey.push_back(picture.pixels[i]);
    return grey;
}

// Starts after the two SOI bytes and skips each segment by its big-endian length plus its two
// marker bytes. Example: FF DA 00 0C advances 14 bytes. After SOS, every FF 00 pair to the end is
// counted; EOI (FF D9) and restart markers are not.
size_t StuffedBytes(const std::vector<uint8_t>& stream) {
    // Walk the marker segments up to the start of scan, then count in the coded data.
    size_t at = 2;
    while (at + 4 <= stream.size()) {
        const uint8_t marker = stream[at + 1];
        const size_t length = static_cast<size_t>(stream[at + 2]) << 8 | stream[at + 3];
        at += 2 + length;
        if (marker == 0xDA) break;
    }
    size_t stuffed = 0;
    for (; at + 1 < stream.size(); ++at) {
        if (stream[at] == 0xFF && stream[at + 1] == 0x00) ++stuffed;
    }
    return stuffed;
}

}  // namespace testsupport
