/*
 * Turns a JPEG file's bytes into a picture ready for the search, by one of two paths. When the
 * Exif orientation keeps the picture as stored and the encoder options allow a single transform,
 * DecodeForSearch streams the decoded rows through RowsIntoTransform straight into the transform.
 * On the way, three-component rows are made grey in bands of at most 16 rows. Otherwise, or when
 * that stream is declined or finishes with nothing, DecodeWholePicture decodes the file again in
 * full, turns it upright and hands it to PrepareForSearch. Both paths clear an sRGB ICC profile
 * from the kept markers, and every decode failure but a stop becomes one report through the
 * caller's callback.
 */
#include "pipeline/jpeg_picture.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/icc_profile.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/orientation.h"

namespace pipeline {
namespace {


// The decoder's rows straight into the transform, made grey on the way when asked for; the
// source's sRGB profile is dropped as from a decoded picture.
class RowsIntoTransform : public engine::DecodedRows {
public:
    // The options are held by reference, so they must outlive the receiver; DecodeForSearch passes
    // the request's own.
    RowsIntoTransform(const engine::EncoderOptions& options, bool grey) : options_(options), grey_(grey) {}

    bool Begin(uint32_t width, uint32_t height, int components, const engine::PictureMarkers& markers) override {
        try {
            engine::PictureMarkers kept = markers;
            // An sRGB profile is what every viewer assumes anyway; its bytes are better spent on quality.
            if (engine::IsSrgbProfile(kept.icc_profile)) kept.icc_profile.clear();
            // Only three-component input is made grey; any other component count goes through as
            // it is, even when grey was asked for.
            to_grey_ = grey_ && components == 3;
            width_ = width;
            // One band of at most 16 rows with one grey sample a pixel, the most that Rows writes
            // at a time; for a width of 1000 that is 16000 bytes.
            if (to_grey_) grey_rows_.resize(static_cast<size_t>(width) * 16);
            // The transform is told of one component when rows are made grey, since that is what
            // Rows hands it.
            return transform_.Begin(width, height, to_grey_ ? 1 : components, options_, kept);
        } catch (const std::bad_alloc&) {
            // A false return declines the picture, and DecodeForSearch then falls back to the
            // whole-picture path.
            return false;
        }
    }
    bool Rows(const uint8_t* rows, uint32_t count) override {
        // Without grey conversion, the decoder's rows go on untouched, all of them in one write.
        if (!to_grey_) return transform_.WriteRows(rows, count);
        for (uint32_t done = 0; done < count;) {
            const uint32_t part = std::min<uint32_t>(count - done, 16);
            // Input rows hold three samples a pixel. With width 1000 and count 40, the parts are
            // 16, 16 and 8 rows, starting at bytes 0, 48000 and 96000.
            const uint8_t* in = rows + static_cast<size_t>(done) * width_ * 3;
            const size_t pixels = static_cast<size_t>(part) * width_;
            for (size_t i = 0; i < pixels; ++i, in += 3) grey_rows_[i] = engine::GreyValue(in[0], in[1], in[2]);
            // A refused write ends the loop and declines the rest of the picture.
            if (!transform_.WriteRows(grey_rows_.data(), part)) return false;
            done += part;
        }
        return true;
    }
    // Only meaningful after a decode without failure; none means the transform could not finish
    // the picture.
    std::optional<engine::TransformedPicture> Finish() { return transform_.Finish(); }

private:
    const engine::EncoderOptions& options_;
    const bool grey_;
    bool to_grey_ = false;
    uint32_t width_ = 0;
    std::vector<uint8_t> grey_rows_;
    engine::PictureTransform transform_;
};

// Only the request's pixel limit and stop token reach the decoder, and both decode paths use the
// same limits.
engine::DecodeLimits Limits(const JpegPictureRequest& request) {
    engine::DecodeLimits limits;
    limits.max_pixels = request.max_pixels;
    limits.stop = request.stop;
    return limits;
}

void ReportDecodeFailure(const engine::DecodedPicture& decoded, const std::string& source, const PictureReports& tell) {
    using Failure = engine::DecodedPicture::Failure;
    using engine::Reason;
    engine::Report report;
    report.path = source;
    switch (decoded.failure) {
        case Failure::OutOfMemory: report.reason = Reason::no_decode_memory; break;
        case Failure::Damaged:
            report.reason = Reason::damaged;
            report.detail = decoded.codec_message;
            break;
        case Failure::TooLarge:
            report.reason = Reason::too_large;
            report.width = decoded.width;
            report.height = decoded.height;
            break;
        case Failure::TooManyScans: report.reason = Reason::too_many_scans; break;
        // A stop ends with no report at all.
        case Failure::Stopped: return;
        case Failure::Declined:  // only the row receiver declines, and it is not used here
        case Failure::Codec:
        case Failure::None:
            // Anything else, an unexpected None included, is reported as a codec error with
            // libjpeg's message.
            report.reason = Reason::codec_error;
            report.detail = decoded.codec_message;
            break;
    }
    tell(report);
}

}  // namespace

std::optional<SearchablePicture> DecodeForSearch(const JpegPictureRequest& request, const PictureReports& tell) {
    // Only a picture that is turned upright is needed whole; the others go row by row from the
    // decoder into the transform, and only their DCT results are kept.
    if (!engine::ChangesPicture(request.orientation) && engine::CanTransformOnce(request.encoder)) {
        // The stream is tried only when the orientation keeps the picture as stored and the
        // options allow a single transform.
        RowsIntoTransform receiver(request.encoder, request.grey);
        const engine::DecodedPicture streamed =
            engine::DecodeJpegRows(request.bytes.data(), request.bytes.size(), receiver, Limits(request));
        // A clean decode still falls through to the whole path when Finish yields nothing.
        if (streamed.failure == engine::DecodedPicture::Failure::None) {
            if (std::optional<engine::TransformedPicture> transformed = receiver.Finish()) {
                return SearchablePicture{std::move(transformed), std::nullopt};
            }
        } else if (streamed.failure != engine::DecodedPicture::Failure::Declined) {
            // A declined stream is not reported here; the whole path decodes the bytes again from
            // the start and reports whatever fails there.
            ReportDecodeFailure(streamed, request.source, tell);
            return std::nullopt;
        }
        // The transform refused the picture (options libjpeg refuses, or no memory for it):
        // the full path tells why, as it always has.
    }
    // Reached for a turned picture, for options that need more than one transform, and for every
    // declined or unfinished stream.
    std::optional<engine::PreparedPicture> whole = DecodeWholePicture(request, tell);
    if (!whole) return std::nullopt;
    return MakeSearchable(std::move(*whole), request.encoder);
}

std::optional<engine::PreparedPicture> DecodeWholePicture(const JpegPictureRequest& request,
                                                          const PictureReports& tell) {
    // All samples are decoded into one buffer, which the turning below needs.
    engine::DecodedPicture decoded = engine::DecodeJpeg(request.bytes.data(), request.bytes.size(), Limits(request));
    if (!decoded.ok()) {
        ReportDecodeFailure(decoded, request.source, tell);
        return std::nullopt;
    }
    engine::PictureMarkers markers = decoded.markers;
    // An sRGB profile is what every viewer assumes anyway; its bytes are better spent on quality.
    if (engine::IsSrgbProfile(markers.icc_profile)) markers.icc_profile.clear();
    // Width and height are copied so they can be swapped without touching decoded, whose samples
    // are replaced below.
    uint32_t width = decoded.width, height = decoded.height;
    if (engine::ChangesPicture(request.orientation)) {
        platform::ByteBuffer upright =
            engine::Reorient(decoded.samples.get(), width, height, decoded.components, request.orientation);
        // An empty buffer from Reorient means no memory for the turned copy.
        if (!upright) {
            tell(engine::ReportOf(engine::Reason::no_picture_memory));
            return std::nullopt;
        }
        decoded.samples = std::move(upright);
        // For an orientation that swaps sides, a 4000 by 3000 picture goes on as 3000 by 4000, and
        // its horizontal and vertical densities trade places to stay with their axes.
        if (engine::SwapsSides(request.orientation)) {
            std::swap(width, height);
            std::swap(markers.x_density, markers.y_density);
        }
    }
    // The components stay as decoded; grey is applied inside PrepareForSearch.
    return PrepareForSearch(std::move(decoded.samples), width, height, decoded.components, request.grey,
                            std::move(markers), tell);
}

std::optional<engine::PreparedPicture> PrepareForSearch(platform::ByteBuffer samples, uint32_t width, uint32_t height,
                                                        int components, bool grey, engine::PictureMarkers markers,
                                                        const PictureReports& tell) {
    engine::PreparedPictureOrFailure prepared =
        engine::PreparePicture(std::move(samples), width, height, components, grey);
    if (!prepared.picture) {
        tell(engine::ReportOf(prepared.failure));
        return std::nullopt;
    }
    // The caller's markers replace whatever PreparePicture set on the picture.
    prepared.picture->markers = std::move(markers);
    return std::move(prepared.picture);
}

}  // namespace pipeline
