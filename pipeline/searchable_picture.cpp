/*
 * Turns a prepared picture into one a quality search can run on, and builds the matching trials.
 * MakeSearchable transforms once when the options allow it, else keeps the pixels; each result it
 * returns has exactly one optional set, and Width, Height and PictureTrials branch on which.
 */
#include "pipeline/searchable_picture.h"

namespace pipeline {
namespace {

std::optional<engine::TransformedPicture> Transform(const engine::PreparedPicture& picture,
                                                    const engine::EncoderOptions& options) {
    engine::PictureTransform transform;
    if (!transform.Begin(picture.width, picture.height, picture.components, options, picture.markers)) {
        return std::nullopt;
    }
    // All height rows go in one call from row 0; a failure here, as in Begin, drops the transform
    // so MakeSearchable falls back.
    if (!transform.WriteRows(picture.Row(0), picture.height)) return std::nullopt;
    return transform.Finish();
}

}  // namespace

uint32_t SearchablePicture::Width() const { return transformed ? transformed->Geometry().width : prepared->width; }
uint32_t SearchablePicture::Height() const { return transformed ? transformed->Geometry().height : prepared->height; }

SearchablePicture MakeSearchable(engine::PreparedPicture picture, const engine::EncoderOptions& options) {
    if (engine::CanTransformOnce(options)) {
        if (std::optional<engine::TransformedPicture> transformed = Transform(picture, options)) {
            return SearchablePicture{std::move(transformed), std::nullopt};
        }
    }
    return SearchablePicture{std::nullopt, std::move(picture)};
}

PictureTrials::PictureTrials(const SearchablePicture& picture, const engine::EncoderOptions& options) {
    if (picture.transformed) {
        fast_.emplace(*picture.transformed);
    } else {
        full_.emplace(*picture.prepared, options);
    }
}

const engine::QualityTrials& PictureTrials::Trials() const {
    // Both trial kinds are handed out through the QualityTrials base, so the search need not know
    // which was built.
    return fast_ ? static_cast<const engine::QualityTrials&>(*fast_) : *full_;
}

int32_t PictureTrials::TrialsAtOnce(int32_t cores) const {
    // The per-trial memory comes from whichever trials were built, and the engine caps `cores` by
    // it.
    return engine::TrialsAtOnce(cores, fast_ ? fast_->MemoryPerTrial() : full_->MemoryPerTrial());
}

}  // namespace pipeline
