#include "engine/jpeg/decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "engine/icc_profile.h"
#include "engine/ink_colours.h"
#include "engine/jpeg/collected_error.h"

namespace engine {
namespace {

// Jumps besides libjpeg's errors and damaged data.
constexpr int kTooManyScans = kFirstFreeJump;
constexpr int kStopped = kFirstFreeJump + 1;
constexpr int kDeclined = kFirstFreeJump + 4;

// Rows handed to a DecodedRows receiver at a time.
constexpr JDIMENSION kRowsAtATime = 16;

struct DecodeJob {
    const uint8_t* data;
    size_t size;
    const DecodeLimits* limits;
    DecodedPicture* result;  // lives in the caller's frame
    DecodedRows* receiver;   // null: the whole picture goes into result->samples
    // A CMYK stream's inks through its own profile; lives in the caller's frame.
    std::optional<InkColours>* ink_colours;
};

// libjpeg calls its progress monitor between rows and, for a progressive stream, between the
// parts of every scan: the place to count scans and to notice a stop.
struct Watch {
    jpeg_progress_mgr manager;  // first, so that cinfo->progress is the whole record
    const DecodeLimits* limits;
};

void WatchProgress(j_common_ptr cinfo) {
    const Watch* watch = reinterpret_cast<const Watch*>(cinfo->progress);
    auto* error = reinterpret_cast<CollectedError*>(cinfo->err);
    if (watch->limits->stop.stop_requested()) std::longjmp(error->recovery, kStopped);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > watch->limits->max_scans) {
        std::longjmp(error->recovery, kTooManyScans);
    }
}

uint8_t MultiplyChannels(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Expands one decoded row of `components` samples a pixel (CMYK, as libjpeg gives four) into R, G, B.
void ExpandRow(const JSAMPLE* row, uint8_t* out, uint32_t width, int components, bool inverted_cmyk,
               const std::optional<InkColours>& ink_colours) {
    if (components == 4 && ink_colours) return ink_colours->Convert(row, out, width);
    if (components == 4) {
        // Without a profile, each ink takes its share of light away, the black from all three.
        // libjpeg-turbo delivers CMYK (YCCK converted); Adobe files store the inks inverted.
        for (uint32_t x = 0; x < width; ++x, row += 4, out += 3) {
            const unsigned c = inverted_cmyk ? row[0] : 255u - row[0];
            const unsigned m = inverted_cmyk ? row[1] : 255u - row[1];
            const unsigned y = inverted_cmyk ? row[2] : 255u - row[2];
            const unsigned k = inverted_cmyk ? row[3] : 255u - row[3];
            out[0] = MultiplyChannels(c, k);
            out[1] = MultiplyChannels(m, k);
            out[2] = MultiplyChannels(y, k);
        }
        return;
    }
    for (uint32_t x = 0; x < width; ++x, out += 3) {
        const JSAMPLE value = row[static_cast<size_t>(x) * static_cast<size_t>(components)];
        out[0] = out[1] = out[2] = value;
    }
}

// The colour profile from the APP2 segments that libjpeg kept, its pieces put together by their
// sequence numbers. False when there is no memory for it (noted in the result).
bool ReadProfile(jpeg_decompress_struct* cinfo, DecodeJob* job) noexcept {
    static constexpr char kIdentifier[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
    DecodedPicture& result = *job->result;
    try {
        std::vector<std::span<const uint8_t>> pieces;
        for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr; marker = marker->next) {
            if (marker->marker != JPEG_APP0 + 2 || marker->data_length < sizeof kIdentifier ||
                std::memcmp(marker->data, kIdentifier, sizeof kIdentifier) != 0) {
                continue;
            }
            pieces.emplace_back(marker->data + sizeof kIdentifier, marker->data_length - sizeof kIdentifier);
        }
        AssembledProfile profile = AssembleProfile(pieces);
        result.markers.icc_profile = std::move(profile.bytes);
        result.profile_incomplete = profile.incomplete;
        return true;
    } catch (const std::bad_alloc&) {
        result.failure = DecodedPicture::Failure::OutOfMemory;
        return false;
    }
}

// A CMYK stream becomes R, G, B: through its profile when it has a usable one, otherwise by the
// plain guess. Either way the profile describes inks that the output no longer has, so it goes.
void TakeInkColours(DecodeJob* job, bool inverted) noexcept {
    std::vector<uint8_t>& profile = job->result->markers.icc_profile;
    if (profile.empty()) return;
    *job->ink_colours = InkColours::FromProfile(profile, inverted);
    std::vector<uint8_t>().swap(profile);
}

// Decodes the rest of the picture into `receiver`, a few rows at a time, in buffers of libjpeg's
// own pool (freed with the decompress object, whichever way the decoding ends).
int ReceiveRows(jpeg_decompress_struct* cinfo, DecodeJob* job, int components, int result_components) {
    DecodedPicture& result = *job->result;
    // The result lives in the caller's frame, which no error jump leaves.
    if (!job->receiver->Begin(result.width, result.height, result_components, result.markers)) return kDeclined;
    const JDIMENSION row_bytes = cinfo->output_width * static_cast<JDIMENSION>(result_components);
    JSAMPARRAY chunk = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                   row_bytes * kRowsAtATime, 1);
    JSAMPARRAY row_buffer = nullptr;
    if (components != 3 && components != 1) {
        row_buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  cinfo->output_width * static_cast<JDIMENSION>(components), 1);
    }
    const bool inverted_cmyk = cinfo->saw_Adobe_marker != 0;
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION count = std::min(kRowsAtATime, cinfo->output_height - cinfo->output_scanline);
        for (JDIMENSION i = 0; i < count; ++i) {
            JSAMPROW out = chunk[0] + static_cast<size_t>(i) * row_bytes;
            if (row_buffer == nullptr) {
                jpeg_read_scanlines(cinfo, &out, 1);
            } else {
                jpeg_read_scanlines(cinfo, row_buffer, 1);
                ExpandRow(row_buffer[0], out, cinfo->output_width, components, inverted_cmyk, *job->ink_colours);
            }
        }
        if (!job->receiver->Rows(chunk[0], count)) return kDeclined;
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

// The libjpeg part of a decoding; plain data only, since the error manager jumps back here.
// Returns 0, or the recovery point's value on a libjpeg error, damaged data or a limit; false
// also when the pixel buffer cannot be allocated or the picture is too large (noted in result).
int RunDecompression(jpeg_decompress_struct* cinfo, CollectedError* error, Watch* watch, DecodeJob* job) {
    cinfo->err = InstallCollectedError(error, Warnings::DamageIsAnError);
    if (const int jumped = setjmp(error->recovery)) return jumped;

    jpeg_create_decompress(cinfo);
    cinfo->progress = &watch->manager;
    jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);  // the colour profile's segments
    jpeg_read_header(cinfo, TRUE);
    DecodedPicture& result = *job->result;
    // Refused from the header alone, before any buffer is had for it.
    result.width = cinfo->image_width;
    result.height = cinfo->image_height;
    if (uint64_t{cinfo->image_width} * cinfo->image_height > job->limits->max_pixels) {
        result.failure = DecodedPicture::Failure::TooLarge;
        return kFirstFreeJump + 2;
    }
    if (cinfo->saw_JFIF_marker) {
        result.markers.has_density = true;
        result.markers.density_unit = cinfo->density_unit;
        result.markers.x_density = cinfo->X_density;
        result.markers.y_density = cinfo->Y_density;
    }
    if (!ReadProfile(cinfo, job)) return kFirstFreeJump + 3;
    if (cinfo->num_components == 4) TakeInkColours(job, cinfo->saw_Adobe_marker != 0);
    jpeg_start_decompress(cinfo);
    result.width = cinfo->output_width;
    result.height = cinfo->output_height;

    const int components = cinfo->output_components;
    // A grey stream stays grey; everything else becomes R, G, B.
    result.components = components == 1 ? 1 : 3;
    if (job->receiver) return ReceiveRows(cinfo, job, components, result.components);
    const uint64_t row_bytes = static_cast<uint64_t>(cinfo->output_width) * static_cast<uint64_t>(result.components);
    result.samples = platform::TryAllocate(row_bytes * cinfo->output_height);
    if (!result.samples) {
        result.failure = DecodedPicture::Failure::OutOfMemory;
        return kFirstFreeJump + 3;
    }
    uint8_t* pixels = result.samples.get();
    const bool inverted_cmyk = cinfo->saw_Adobe_marker != 0;
    JSAMPARRAY row_buffer = nullptr;
    if (components != 3 && components != 1) {
        row_buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  cinfo->output_width * static_cast<JDIMENSION>(components), 1);
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* out = pixels + static_cast<uint64_t>(cinfo->output_scanline) * row_bytes;
        if (components == 3 || components == 1) {
            // R, G, B or grey already: straight into the final buffer.
            JSAMPROW row = out;
            jpeg_read_scanlines(cinfo, &row, 1);
        } else {
            jpeg_read_scanlines(cinfo, row_buffer, 1);
            ExpandRow(row_buffer[0], out, cinfo->output_width, components, inverted_cmyk, *job->ink_colours);
        }
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

DecodedPicture Decode(const uint8_t* data, size_t size, DecodedRows* receiver, const DecodeLimits& limits) {
    DecodedPicture result;
    std::optional<InkColours> ink_colours;
    DecodeJob job{data, size, &limits, &result, receiver, &ink_colours};
    jpeg_decompress_struct cinfo{};
    CollectedError error{};
    Watch watch{};
    watch.manager.progress_monitor = WatchProgress;
    watch.limits = &limits;
    const int jumped = RunDecompression(&cinfo, &error, &watch, &job);
    jpeg_destroy_decompress(&cinfo);
    if (jumped == 0) return result;
    result.samples.reset();
    switch (jumped) {
        case kLibraryError:
            result.failure = DecodedPicture::Failure::Codec;
            result.codec_message = error.message;
            break;
        case kDamagedData:
            result.failure = DecodedPicture::Failure::Damaged;
            result.codec_message = error.message;
            break;
        case kTooManyScans: result.failure = DecodedPicture::Failure::TooManyScans; break;
        case kStopped: result.failure = DecodedPicture::Failure::Stopped; break;
        case kDeclined: result.failure = DecodedPicture::Failure::Declined; break;
        default: break;  // the failure was noted where it was found
    }
    return result;
}

}  // namespace

DecodedPicture DecodeJpeg(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    return Decode(data, size, nullptr, limits);
}

DecodedPicture DecodeJpegRows(const uint8_t* data, size_t size, DecodedRows& rows, const DecodeLimits& limits) {
    return Decode(data, size, &rows, limits);
}

}  // namespace engine
