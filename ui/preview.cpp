// The preview drawing of the main window's image loader, into the 260 x 220 box at the top left
// of its surface. A loader without a surface (a job's) draws nothing.

#include "sources/image_loader.h"
#include "sources/preview_bitmaps.h"
#include "sources/preview_placement.h"

namespace sources {
namespace {

constexpr const char* kDrawFailed = "プレビュー画像の描画に失敗しました";

std::shared_ptr<const platform::Bitmap> Resource(const platform::Bitmap& bitmap) {
    // The resource bitmaps live for the whole program; the loader holds them without owning them.
    return std::shared_ptr<const platform::Bitmap>(&bitmap, [](const platform::Bitmap*) {});
}

constexpr platform::Rect kWholeBox{0, 0, kPreviewWidth, kPreviewHeight};

}  // namespace

bool ImageLoader::Draw(const platform::Bitmap& picture, const platform::Rect& destination, bool alpha) {
    if (!surface_) return true;
    const platform::Rect source{0, 0, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height)};
    if (surface_->StretchDraw(picture, source, destination, alpha)) return true;
    ShowMessage(kDrawFailed, platform::kErrorStyle);
    return false;
}

bool ImageLoader::DrawPreview() {
    if (!picture_) return false;
    // Hold the picture for the call: a message box's event loop must not pull it away mid-draw.
    const std::shared_ptr<const platform::Bitmap> picture = picture_;
    Draw(*picture, PlacePreview(picture->width, picture->height), picture_alpha_);
    return true;
}

void ImageLoader::ClearPreview() {
    last_bitmap_.reset();
    picture_ = Resource(BackgroundBitmap());
    picture_alpha_ = false;
    Draw(BackgroundBitmap(), kWholeBox, false);
}

void ImageLoader::ShowFolderMarker() {
    // last_bitmap_ stays: only the clearing of the preview lets it go.
    picture_ = Resource(FolderBitmap());
    picture_alpha_ = false;
    constexpr int32_t size = static_cast<int32_t>(kFolderMarkerSize);
    // The middle of the box, unscaled: (106, 86).
    Draw(FolderBitmap(), platform::Rect{(kPreviewWidth - size) / 2, (kPreviewHeight - size) / 2, size, size}, false);
}

void ImageLoader::PaintBackground() { Draw(BackgroundBitmap(), kWholeBox, false); }

}  // namespace sources
