#include "engine/jpeg/encoder.h"

#include <cstdlib>

#include "engine/jpeg/collected_error.h"
#include "engine/jpeg/counting_destination.h"
#include "engine/jpeg/encoder_setup.h"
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

// The libjpeg part of a compression. Only plain data lives here, since the error manager jumps back
// into this frame; returns false when libjpeg raised an error (its message is in `error`).
bool RunCompression(jpeg_compress_struct* cinfo, CollectedError* error, const CompressionJob* job) {
    cinfo->err = InstallCollectedError(error);
    if (setjmp(error->recovery)) return false;

    jpeg_create_compress(cinfo);
    if (job->kept) {
        UseGrowingDestination(cinfo, job->kept);
    } else {
        UseCountingDestination(cinfo);
    }

    const PreparedPicture& picture = *job->picture;
    SetInputFormat(cinfo, picture.width, picture.height, picture.components);
    ApplyEncoderOptions(cinfo, *job->options, job->quality);
    ApplyPictureDensity(cinfo, picture.markers);

    jpeg_start_compress(cinfo, TRUE);
    WritePictureProfile(cinfo, picture.markers);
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

MeasuredStream MeasureJpeg(const PreparedPicture& picture, const EncoderOptions& options, int32_t quality) {
    MeasuredStream result;
    if (!Usable(picture)) return result;
    CompressionJob job{&picture, &options, quality, nullptr};
    jpeg_compress_struct cinfo{};
    CollectedError error{};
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
    CollectedError error{};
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
