/*
 * Chooses, once per picture, between a form transformed a single time and the prepared pixels,
 * then builds the matching trials behind the common QualityTrials interface. MakeSearchable tries
 * the transform only when CanTransformOnce allows it, and keeps the pixels if any step fails.
 * PictureTrials then holds fast trials over the transformed form or full trials over the pixels;
 * both read from the SearchablePicture, which must outlive them.
 */
#include "engine/searchable_picture.h"

#include "engine/jpeg/transformed_picture.h"

namespace engine {
namespace {

// Runs Begin, then WriteRows over every row from row 0, then Finish. Any failing step gives null,
// which tells MakeSearchable to fall back to the pixels.
std::unique_ptr<TransformedPicture> Transform(const PreparedPicture& picture, const EncoderOptions& options) {
    PictureTransform transform;
    if (!transform.Begin(picture.width, picture.height, picture.components, options, picture.markers)) {
        return nullptr;
    }
    if (!transform.WriteRows(picture.Row(0), picture.height)) return nullptr;
    std::optional<TransformedPicture> finished = transform.Finish();
    if (!finished) return nullptr;
    return std::make_unique<TransformedPicture>(std::move(*finished));
}

}  // namespace

SearchablePicture::SearchablePicture(PreparedPicture prepared) : prepared_(std::move(prepared)) {}
SearchablePicture::SearchablePicture(std::unique_ptr<TransformedPicture> transformed)
    : transformed_(std::move(transformed)) {}
SearchablePicture::SearchablePicture(SearchablePicture&&) noexcept = default;
SearchablePicture& SearchablePicture::operator=(SearchablePicture&&) noexcept = default;
SearchablePicture::~SearchablePicture() = default;

uint32_t SearchablePicture::Width() const { return transformed_ ? transformed_->Geometry().width : prepared_->width; }
uint32_t SearchablePicture::Height() const { return transformed_ ? transformed_->Geometry().height : prepared_->height; }

void SearchablePicture::Release() {
    transformed_.reset();
    prepared_.reset();
}

SearchablePicture MakeSearchable(PreparedPicture picture, const EncoderOptions& options) {
    if (CanTransformOnce(options)) {
        // Transform only reads the picture, so after a failure it is still whole to be moved
        // below. On success it is destroyed at return, letting its pixels go.
        if (std::unique_ptr<TransformedPicture> transformed = Transform(picture, options)) {
            return SearchablePicture(std::move(transformed));
        }
    }
    return SearchablePicture(std::move(picture));
}

PictureTrials::PictureTrials(const SearchablePicture& picture, const EncoderOptions& options) {
    if (picture.transformed_) {
        fast_.emplace(*picture.transformed_);
    } else {
        full_.emplace(*picture.prepared_, options);
    }
}

const QualityTrials& PictureTrials::Trials() const {
    return fast_ ? static_cast<const QualityTrials&>(*fast_) : *full_;
}

int32_t PictureTrials::TrialsAtOnce(int32_t cores) const {
    return engine::TrialsAtOnce(cores, fast_ ? fast_->MemoryPerTrial() : full_->MemoryPerTrial());
}

}  // namespace engine
