#include "engine/jpeg/encoder.h"

#include <limits>
#include <vector>

#include "engine/jpeg/collected_error.h"
#include "engine/jpeg/encoder_setup.h"
#include "engine/jpeg/stream_destinations.h"

namespace engine {
namespace {

// Everything the libjpeg steps read, gathered before the recovery point is set.
struct CompressionJob {
    const PreparedPicture* picture;
    const EncoderOptions* options;
    int32_t quality;
    // Counts the stream, without a limit; the bytes are kept as well when `kept` is not null.
    CountingDestination* destination;
    std::vector<uint8_t>* kept;
};

// The libjpeg part of a compression. Only plain data lives here, since the error manager jumps back
// into this frame; returns false when libjpeg raised an error (its message is in `error`).
bool RunCompression(jpeg_compress_struct* cinfo, CollectedError* error, const CompressionJob* job) {
    cinfo->err = InstallCollectedError(error);
    if (setjmp(error->recovery)) return false;

    jpeg_create_compress(cinfo);
    UseCountingDestination(cinfo, job->destination, std::numeric_limits<uint64_t>::max(), job->kept);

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
    CountingDestination destination{};
    CompressionJob job{&picture, &options, quality, &destination, nullptr};
    jpeg_compress_struct cinfo{};
    CollectedError error{};
    result.ok = RunCompression(&cinfo, &error, &job);
    if (result.ok) {
        result.size = CountedBytes(destination);
    } else {
        result.error = error.message;
    }
    jpeg_destroy_compress(&cinfo);
    return result;
}

EncodedStream EncodeJpeg(const PreparedPicture& picture, const EncoderOptions& options, int32_t quality) {
    EncodedStream result;
    if (!Usable(picture)) return result;
    CountingDestination destination{};
    CompressionJob job{&picture, &options, quality, &destination, &result.bytes};
    jpeg_compress_struct cinfo{};
    CollectedError error{};
    result.ok = RunCompression(&cinfo, &error, &job);
    jpeg_destroy_compress(&cinfo);
    if (!result.ok) {
        result.bytes.clear();
        result.error = error.message;
    }
    return result;
}

}  // namespace engine
