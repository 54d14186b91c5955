#pragma once
// One picture that did not come through the system's JPEG decoder: the clipboard's, one decoded
// by the plug-ins, or (for the preview only) one decoded by the platform decoder. The main
// window's loader has a preview surface and draws; a job's loader has none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/message_box.h"
#include "platform/preview_surface.h"
#include "platform/window.h"

namespace sources {

class SusiePluginHost;

class ImageLoader {
public:
    ImageLoader(platform::WindowHandle owner, platform::PreviewSurface* surface, SusiePluginHost* host);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    bool ImportClipboard(bool show_background);
    bool LoadThroughPlugins(const std::string& path, bool show_background);
    bool LoadWithPlatformDecoder(const std::string& path);

    bool HasPicture() const;
    uint32_t Width() const;
    uint32_t Height() const;
    int BitsPerPixel() const;

    // The rows of the last clipboard or plug-in bitmap in the device-independent layout, into a
    // buffer of Width * Height * 4 bytes.
    bool GetPixels(uint8_t* buffer) const;
    // Turns fetched rows in place into R, G, B bytes, top row first, no padding.
    bool ConvertPixels(uint8_t* buffer, int32_t bit_fill_method) const;

    // Preview drawing into the 260 x 220 box of the surface.
    bool DrawPreview();
    void ClearPreview();
    void ShowFolderMarker();
    void PaintBackground();

private:
    using SharedBitmap = std::shared_ptr<const platform::Bitmap>;

    // Releases the held picture, paints the background and holds nothing (both imports).
    void ShowBackground();
    // Takes the last clipboard or plug-in bitmap as the held picture.
    void TakeLastBitmap();
    // Draws into the surface; false (after the message) when the drawing fails.
    bool Draw(const platform::Bitmap& picture, const platform::Rect& destination, bool alpha);
    void ShowMessage(const std::string& text, platform::MessageStyle style) const;

    platform::WindowHandle owner_;
    platform::PreviewSurface* surface_;
    SusiePluginHost* host_;
    // The held picture and the last clipboard or plug-in bitmap are usually the same bitmap; they
    // share it rather than hold two copies of a picture that may be large.
    SharedBitmap picture_;
    SharedBitmap last_bitmap_;
    // The held picture's fourth byte is an alpha (a 32-bit picture of the platform decoder).
    bool picture_alpha_ = false;
};

}  // namespace sources
