#pragma once
// Stand-ins for what a test machine has no real one of: the system clipboard's picture and the
// platform's image decoder. They are handed to the image loader as its services and record what
// the loader asked of them.

#include <optional>
#include <string>
#include <vector>

#include "inputs/image_loader.h"
#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/image_decoder.h"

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

class FakeDecoder : public platform::ImageFileDecoder {
public:
    std::optional<platform::Bitmap> decoded;
    std::vector<std::string> decoded_paths;

    std::optional<platform::Bitmap> Decode(const std::string& path) override {
        decoded_paths.push_back(path);
        return decoded;
    }
};

// The clipboard and the decoder a loader is built with; the host is the test's.
struct FakeServices {
    FakeClipboard clipboard;
    FakeDecoder decoder;

    inputs::ImageLoader::Services For(engine::Reports& reports, inputs::SusiePluginHost* host = nullptr,
                                      uint64_t max_pixels = uint64_t{1} << 28) {
        return {&reports, host, &clipboard, &decoder, max_pixels};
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
