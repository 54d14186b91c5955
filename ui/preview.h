#pragma once
// The main window's preview: the picture its image loader holds, drawn into the 260 x 220 box
// at the top left of the preview frame, the plain background, and the folder marker.

#include <string>

#include "inputs/image_loader.h"
#include "platform/message_boxes.h"
#include "ui/preview_surface.h"

namespace ui {

class Preview {
public:
    // All three must outlive the preview; `messages` shows the drawing failures.
    Preview(inputs::ImageLoader& loader, PreviewSurface& surface, platform::MessageBoxes& messages);

    // Draws the held picture, scaled into the box; false when none is held (nothing drawn).
    bool DrawPreview();
    // Lets the held picture go and holds and paints the plain background instead.
    void ClearPreview();
    // Holds the folder marker instead of the picture and paints it in the middle of the box.
    void ShowFolderMarker();
    // Paints the box with the background without holding it.
    void PaintBackground();

    // The loader's imports as the main window makes them: the background is painted once every
    // check has passed, before the new picture is held.
    bool ImportClipboard();
    bool LoadThroughPlugins(const std::string& path);
    // A file through the platform decoder, decoded no larger than it is shown.
    bool LoadFile(const std::string& path);

private:
    // Draws into the surface; false (after the message) when the drawing fails.
    bool Draw(const platform::Bitmap& picture, const Rect& destination, bool alpha);

    inputs::ImageLoader& loader_;
    PreviewSurface& surface_;
    platform::MessageBoxes& messages_;
};

}  // namespace ui
