#pragma once
// Stand-ins for what a test machine has no real one of: the clipboard, the platform's image
// decoder and the preview canvas. Each records what the loader asked of it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/image_decoder.h"
#include "ui/preview_surface.h"

namespace inputstest {

class FakeClipboard : public platform::Clipboard {
public:
    bool has_bitmap = true;
    bool opens = true;
    std::optional<platform::Bitmap> bitmap;
    int open_calls = 0;
    int close_calls = 0;

    bool HasBitmap() override { return has_bitmap; }
    bool Open() override {
        ++open_calls;
        return opens;
    }
    std::optional<platform::Bitmap> CopyBitmap() override { return bitmap; }
    void Close() override { ++close_calls; }
};

// Installs a fake clipboard and decoder for the life of the object, then restores the previous ones.
class FakePlatform {
public:
    FakePlatform()
        : clipboard(std::make_shared<FakeClipboard>()),
          previous_clipboard_(platform::SetClipboardImpl(clipboard)),
          previous_decoder_(platform::SetImageDecoderImpl([this](const std::string& path) {
              decoded_paths.push_back(path);
              return decoded;
          })) {}
    ~FakePlatform() {
        platform::SetClipboardImpl(previous_clipboard_);
        platform::SetImageDecoderImpl(previous_decoder_);
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    std::shared_ptr<FakeClipboard> clipboard;
    std::optional<platform::Bitmap> decoded;
    std::vector<std::string> decoded_paths;

private:
    std::shared_ptr<platform::Clipboard> previous_clipboard_;
    platform::ImageDecoderImpl previous_decoder_;
};

struct DrawCall {
    platform::Bitmap picture;
    platform::Rect source;
    platform::Rect destination;
    bool alpha = false;
};

class FakeSurface : public platform::PreviewSurface {
public:
    bool succeeds = true;
    std::vector<DrawCall> calls;

    bool StretchDraw(const platform::Bitmap& picture, const platform::Rect& source, const platform::Rect& destination,
                     bool alpha) override {
        calls.push_back({picture, source, destination, alpha});
        return succeeds;
    }
};

// A bitmap of the given size and depth whose rows are `rows` (bottom row first, padded).
inline platform::Bitmap MakeBitmap(uint32_t width, uint32_t height, int bits_per_pixel, std::vector<uint8_t> rows) {
    platform::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bits_per_pixel = bits_per_pixel;
    bitmap.rows = std::move(rows);
    return bitmap;
}

// A bitmap filled with a pattern that tells every byte apart.
inline platform::Bitmap PatternBitmap(uint32_t width, uint32_t height, int bits_per_pixel) {
    std::vector<uint8_t> rows(platform::Bitmap::RowBytes(width, bits_per_pixel) * height);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 13 + 5);
    return MakeBitmap(width, height, bits_per_pixel, std::move(rows));
}

}  // namespace inputstest
