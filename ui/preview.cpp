#include "ui/preview.h"

#include <algorithm>

#include "platform/message_boxes.h"
#include "ui/preview_bitmaps.h"
#include "ui/preview_placement.h"
#include "ui/translations.h"

namespace ui {
namespace {

constexpr const char* kDrawFailed = QT_TRANSLATE_NOOP("MainWindow", "プレビュー画像の描画に失敗しました");
constexpr Rect kWholeBox{0, 0, kPreviewWidth, kPreviewHeight};

}  // namespace

Preview::Preview(inputs::ImageLoader& loader, PreviewSurface& surface, platform::MessageBoxes& messages)
    : loader_(loader), surface_(surface), messages_(messages) {}

bool Preview::Draw(const platform::Bitmap& picture, const Rect& destination, bool alpha) {
    const Rect source{0, 0, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height)};
    if (surface_.StretchDraw(picture, source, destination, alpha)) return true;
    messages_.Show({messages::Tr("MainWindow", kDrawFailed), platform::kAppTitle, platform::kErrorStyle});
    return false;
}

bool Preview::DrawPreview() {
    // Hold the picture for the call: a message box's event loop must not pull it away mid-draw.
    const inputs::ImageLoader::SharedBitmap picture = loader_.Picture();
    if (!picture) return false;
    // Placed by the picture's own size: a decoded picture may have been reduced to the place.
    Draw(*picture, PlacePreview(loader_.Width(), loader_.Height()), loader_.PictureHasAlpha());
    return true;
}

void Preview::ClearPreview() {
    loader_.HoldResource(BackgroundBitmap(), true);
    Draw(BackgroundBitmap(), kWholeBox, false);
}

void Preview::ShowFolderMarker() {
    // The last clipboard or plug-in bitmap stays: only the clearing of the preview lets it go.
    loader_.HoldResource(FolderBitmap(), false);
    constexpr int32_t size = static_cast<int32_t>(kFolderMarkerSize);
    // The middle of the box, unscaled: (106, 86).
    Draw(FolderBitmap(), Rect{(kPreviewWidth - size) / 2, (kPreviewHeight - size) / 2, size, size}, false);
}

void Preview::PaintBackground() { Draw(BackgroundBitmap(), kWholeBox, false); }

bool Preview::ImportClipboard() {
    return loader_.ImportClipboard([this] { PaintBackground(); });
}

bool Preview::LoadFile(const std::string& path) {
    return loader_.LoadWithPlatformDecoder(path, [](platform::ImageFileDecoder::Size own) {
        const Rect place = PlacePreview(own.width, own.height);
        return platform::ImageFileDecoder::Size{static_cast<uint32_t>(std::max(place.width, 1)),
                                                static_cast<uint32_t>(std::max(place.height, 1))};
    });
}

bool Preview::LoadThroughPlugins(const std::string& path) {
    return loader_.LoadThroughPlugins(path, [this] { PaintBackground(); });
}

}  // namespace ui
