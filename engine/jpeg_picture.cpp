#include "engine/jpeg_picture.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/icc_profile.h"
#include "engine/jpeg/decoder.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/orientation.h"

namespace engine {
namespace {

// What of the source's markers its output carries: the density, and a profile only when it is
// not sRGB (what every viewer assumes anyway; its bytes are better spent on quality) and
// describes pixels like both the source's (else it was wrong from the start) and the output's.
PictureMarkers KeptMarkers(PictureMarkers markers, int source_components, int output_components) {
    if (IsSrgbProfile(markers.icc_profile) || !ProfileFitsComponents(markers.icc_profile, source_components) ||
        !ProfileFitsComponents(markers.icc_profile, output_components)) {
        markers.icc_profile.clear();
    }
    return markers;
}

// The decoder's rows straight into the transform, made grey on the way when asked for; the
// source's markers are kept as for a decoded picture.
class RowsIntoTransform : public DecodedRows {
public:
    RowsIntoTransform(const EncoderOptions& options, bool grey) : options_(options), grey_(grey) {}

    bool Begin(uint32_t width, uint32_t height, int components, const PictureMarkers& markers) override {
        try {
            to_grey_ = grey_ && components == 3;
            width_ = width;
            if (to_grey_) grey_rows_.resize(static_cast<size_t>(width) * 16);
            const int output_components = to_grey_ ? 1 : components;
            return transform_.Begin(width, height, output_components, options_,
                                    KeptMarkers(markers, components, output_components));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    bool Rows(const uint8_t* rows, uint32_t count) override {
        if (!to_grey_) return transform_.WriteRows(rows, count);
        for (uint32_t done = 0; done < count;) {
            const uint32_t part = std::min<uint32_t>(count - done, 16);
            const uint8_t* in = rows + static_cast<size_t>(done) * width_ * 3;
            const size_t pixels = static_cast<size_t>(part) * width_;
            for (size_t i = 0; i < pixels; ++i, in += 3) grey_rows_[i] = GreyValue(in[0], in[1], in[2]);
            if (!transform_.WriteRows(grey_rows_.data(), part)) return false;
            done += part;
        }
        return true;
    }
    std::optional<TransformedPicture> Finish() { return transform_.Finish(); }

private:
    const EncoderOptions& options_;
    const bool grey_;
    bool to_grey_ = false;
    uint32_t width_ = 0;
    std::vector<uint8_t> grey_rows_;
    PictureTransform transform_;
};

DecodeLimits Limits(const JpegPictureRequest& request) {
    DecodeLimits limits;
    limits.max_pixels = request.max_pixels;
    limits.stop = request.stop;
    return limits;
}

void TellWhatWasLost(const DecodedPicture& decoded, const JpegPictureRequest& request) {
    if (!decoded.profile_incomplete || request.reports == nullptr) return;
    Report report = ReportOf(Reason::profile_incomplete);
    report.path = request.source;
    request.reports->Tell(report);
}

Report DecodeFailure(const DecodedPicture& decoded, const std::string& source) {
    using Failure = DecodedPicture::Failure;
    Report report;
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
        case Failure::Stopped: report.reason = Reason::stopped; break;
        case Failure::Declined:  // only the row receiver declines, and it is not used here
        case Failure::Codec:
        case Failure::None:
            report.reason = Reason::codec_error;
            report.detail = decoded.codec_message;
            break;
    }
    return report;
}

}  // namespace

Result<SearchablePicture> DecodeForSearch(const JpegPictureRequest& request) {
    // Only a picture that is turned upright is needed whole; the others go row by row from the
    // decoder into the transform, and only their DCT results are kept.
    if (!ChangesPicture(request.orientation) && CanTransformOnce(request.encoder)) {
        RowsIntoTransform receiver(request.encoder, request.grey);
        const DecodedPicture streamed =
            DecodeJpegRows(request.bytes.data(), request.bytes.size(), receiver, Limits(request));
        if (streamed.failure == DecodedPicture::Failure::None) {
            if (std::optional<TransformedPicture> transformed = receiver.Finish()) {
                TellWhatWasLost(streamed, request);
                return SearchablePicture(std::make_unique<TransformedPicture>(std::move(*transformed)));
            }
        } else if (streamed.failure != DecodedPicture::Failure::Declined) {
            return DecodeFailure(streamed, request.source);
        }
        // The transform refused the picture (options libjpeg refuses, or no memory for it):
        // the full path tells why, as it always has.
    }
    Result<PreparedPicture> whole = DecodeWholePicture(request);
    if (!whole) return whole.failure();
    return MakeSearchable(std::move(*whole), request.encoder);
}

Result<PreparedPicture> DecodeWholePicture(const JpegPictureRequest& request) {
    DecodedPicture decoded = DecodeJpeg(request.bytes.data(), request.bytes.size(), Limits(request));
    if (!decoded.ok()) return DecodeFailure(decoded, request.source);
    TellWhatWasLost(decoded, request);
    PictureMarkers markers =
        KeptMarkers(std::move(decoded.markers), decoded.components, request.grey ? 1 : decoded.components);
    uint32_t width = decoded.width, height = decoded.height;
    if (ChangesPicture(request.orientation)) {
        platform::ByteBuffer upright =
            Reorient(decoded.samples.get(), width, height, decoded.components, request.orientation);
        if (!upright) {
            Report report = ReportOf(Reason::no_picture_memory);
            report.path = request.source;
            return report;
        }
        decoded.samples = std::move(upright);
        if (SwapsSides(request.orientation)) {
            std::swap(width, height);
            std::swap(markers.x_density, markers.y_density);
        }
    }
    return PreparePicture(std::move(decoded.samples), width, height, decoded.components, request.grey,
                          std::move(markers));
}

}  // namespace engine
