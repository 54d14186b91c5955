#pragma once
// One picture that did not come through the system's JPEG decoder: the clipboard's, one decoded
// by the plug-ins, or (for the preview only) one decoded by the platform decoder. The main
// window's loader also holds what its preview shows (a background or the folder marker); a run's
// loader only imports and hands out pixels.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "engine/pixel_limit.h"
#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/image_decoder.h"
#include "platform/memory.h"
#include "engine/report.h"

namespace inputs {

class SusiePluginHost;

class ImageLoader {
public:
    using SharedBitmap = std::shared_ptr<const platform::Bitmap>;

    // What a loader is given; the services it lacks make their imports fail (no clipboard: no
    // picture on it; no decoder: no file decodes; no host: no plug-in file loads). All must
    // outlive the loader.
    struct Services {
        engine::Reports* reports = nullptr;  // required
        SusiePluginHost* plugins = nullptr;
        platform::Clipboard* clipboard = nullptr;
        platform::ImageFileDecoder* decoder = nullptr;
        // The most pixels a clipboard or plug-in picture may have.
        uint64_t max_pixels = engine::kDefaultPixelLimit;
    };

    explicit ImageLoader(Services services);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Both imports check everything first and leave the held picture as it was when they fail.
    // On success the held picture is let go, `before_taking` runs (the preview paints its
    // background there), and the new picture is held.
    bool ImportClipboard(const std::function<void()>& before_taking = {});
    // A stop requested through `stop` ends the plug-in's decoding; the import then fails without
    // a message.
    bool LoadThroughPlugins(const std::string& path, const std::function<void()>& before_taking = {},
                            std::stop_token stop = {});
    // Holds the decoded picture for drawing only (GetPixels refuses it); on failure holds nothing.
    // Given the size it is shown at, the decoder may deliver it reduced to that; Width and Height
    // still tell the picture's own size.
    bool LoadWithPlatformDecoder(const std::string& path,
                                 const platform::ImageFileDecoder::ShownSize& shown_size = {});

    // The held picture and whether its fourth byte is an alpha (a 32-bit platform-decoded picture).
    const SharedBitmap& Picture() const { return picture_; }
    bool PictureHasAlpha() const { return picture_alpha_; }
    bool HasPicture() const { return picture_ != nullptr; }
    uint32_t Width() const;
    uint32_t Height() const;
    int BitsPerPixel() const;

    // Holds a picture of the preview's own (its background or folder marker) in place of the
    // held picture. With `forget_last` the last clipboard or plug-in bitmap is let go as well.
    void HoldResource(const platform::Bitmap& resource, bool forget_last);

    // The rows of the last clipboard or plug-in bitmap in the device-independent layout, into a
    // buffer of Width * Height * 4 bytes.
    bool GetPixels(uint8_t* buffer) const;
    // Turns fetched rows in place into R, G, B bytes, top row first, no padding.
    bool ConvertPixels(uint8_t* buffer, int32_t bit_fill_method) const;
    // The last clipboard or plug-in bitmap as R, G, B bytes (top row first, no padding) in a buffer
    // of their own, converted as ConvertPixels does but without an intermediate copy; the loader
    // then lets the bitmap go, so that a large picture is held twice at most for a moment.
    // Null (after its message) when it cannot be done.
    platform::ByteBuffer TakeRgb(int32_t bit_fill_method);

    // What the source of the last clipboard or plug-in bitmap said besides its pixels (a grey
    // picture, its density); ask before TakeRgb, which lets the bitmap go.
    bool LastIsGrey() const { return last_bitmap_ && last_bitmap_->grey; }
    int32_t LastXPixelsPerMetre() const { return last_bitmap_ ? last_bitmap_->x_pixels_per_metre : 0; }
    int32_t LastYPixelsPerMetre() const { return last_bitmap_ ? last_bitmap_->y_pixels_per_metre : 0; }

    // What the loader last told, the reason of its last failure.
    const engine::Report& LastReport() const { return last_report_; }

private:
    // Releases the held picture, runs `before_taking`, and holds the last bitmap.
    void TakeLastBitmap(const std::function<void()>& before_taking);
    void Tell(engine::Reason reason, const std::string& path = {}) const;
    void Tell(const engine::Report& report) const;
    void TellTooLarge(const platform::Bitmap& bitmap, const std::string& path) const;

    Services services_;
    // The held picture and the last clipboard or plug-in bitmap are usually the same bitmap; they
    // share it rather than hold two copies of a picture that may be large.
    SharedBitmap picture_;
    SharedBitmap last_bitmap_;
    bool picture_alpha_ = false;
    // The size of a platform-decoded picture before it was reduced for showing; 0 otherwise.
    uint32_t own_width_ = 0;
    uint32_t own_height_ = 0;
    mutable engine::Report last_report_;
};

}  // namespace inputs
