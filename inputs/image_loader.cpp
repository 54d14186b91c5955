#include "inputs/image_loader.h"

#include <cstring>

#include "inputs/susie/dib_conversion.h"
#include "inputs/susie/plugin_host.h"
#include "inputs/susie/plugin_messages.h"
#include "platform/memory.h"

namespace inputs {
namespace {

// A bitmap from outside the core (the clipboard, the platform decoder) is taken only when its
// rows are really there for its size and depth.
bool IsWellFormed(const platform::Bitmap& bitmap) {
    if (bitmap.width == 0 || bitmap.height == 0) return false;
    switch (bitmap.bits_per_pixel) {
        case 1: case 4: case 8: case 16: case 24: case 32:
            break;
        default:
            return false;
    }
    const uint64_t row_bytes = bitmap.RowBytes();
    if (bitmap.height > UINT64_MAX / row_bytes) return false;
    return bitmap.rows.size() == row_bytes * bitmap.height;
}

std::shared_ptr<const platform::Bitmap> Share(std::optional<platform::Bitmap>&& bitmap) {
    if (!bitmap || !IsWellFormed(*bitmap)) return nullptr;
    return std::make_shared<const platform::Bitmap>(std::move(*bitmap));
}

// Rows of the device-independent layout (bottom row first, padded to 4 bytes; 16-bit 5-5-5,
// 24-bit or 32-bit) into R, G, B bytes, top row first, no padding.
void ConvertRows(const uint8_t* rows, uint8_t* rgb, uint32_t width, uint32_t height, int bits_per_pixel,
                 int32_t bit_fill_method) {
    const uint64_t out_row_bytes = static_cast<uint64_t>(width) * 3;
    // BitFillMethod 0 leaves the low three bits of a widened 5-bit channel 0 (31 becomes 248);
    // any other value repeats the channel's top bits there, so that 31 becomes 255.
    auto widen = [bit_fill_method](unsigned five_bits) -> uint8_t {
        return bit_fill_method == 0 ? static_cast<uint8_t>((five_bits & 31u) << 3) : WidenFiveBits(five_bits);
    };
    const size_t in_row_bytes = platform::Bitmap::RowBytes(width, bits_per_pixel);
    const size_t pixel_bytes = static_cast<size_t>(bits_per_pixel / 8);
    for (uint32_t row = 0; row < height; ++row) {
        // Fetched rows count from the bottom, converted rows from the top.
        const uint8_t* in = rows + static_cast<size_t>(row) * in_row_bytes;
        uint8_t* out = rgb + static_cast<size_t>(height - 1 - row) * out_row_bytes;
        for (uint32_t x = 0; x < width; ++x, in += pixel_bytes, out += 3) {
            if (bits_per_pixel == 16) {
                const unsigned word = static_cast<unsigned>(in[0]) | (static_cast<unsigned>(in[1]) << 8);
                out[0] = widen(word >> 10);
                out[1] = widen(word >> 5);
                out[2] = widen(word);
            } else {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
}

// Closes the clipboard on every way out of an import once it has been opened.
class OpenClipboard {
public:
    explicit OpenClipboard(platform::Clipboard& clipboard) : clipboard_(clipboard) {}
    ~OpenClipboard() { clipboard_.Close(); }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;

private:
    platform::Clipboard& clipboard_;
};

}  // namespace

ImageLoader::ImageLoader(Services services) : services_(services) {}

ImageLoader::~ImageLoader() = default;

void ImageLoader::Tell(engine::Reason reason, const std::string& path) const {
    engine::Report report;
    report.reason = reason;
    report.path = path;
    Tell(report);
}

void ImageLoader::Tell(const engine::Report& report) const {
    last_report_ = report;
    services_.reports->Tell(report);
}

void ImageLoader::TellTooLarge(const platform::Bitmap& bitmap, const std::string& path) const {
    engine::Report report;
    report.reason = engine::Reason::too_large;
    report.width = bitmap.width;
    report.height = bitmap.height;
    report.path = path;
    Tell(report);
}

void ImageLoader::TakeLastBitmap(const std::function<void()>& before_taking) {
    picture_.reset();
    picture_alpha_ = false;
    own_width_ = own_height_ = 0;
    if (before_taking) before_taking();
    picture_ = last_bitmap_;
}

void ImageLoader::HoldResource(const platform::Bitmap& resource, bool forget_last) {
    if (forget_last) last_bitmap_.reset();
    // Resource pictures live for the whole program; the loader holds them without owning them.
    picture_ = SharedBitmap(&resource, [](const platform::Bitmap*) {});
    picture_alpha_ = false;
    own_width_ = own_height_ = 0;
}

bool ImageLoader::ImportClipboard(const std::function<void()>& before_taking) {
    last_bitmap_.reset();
    platform::Clipboard* clipboard = services_.clipboard;
    if (!clipboard || !clipboard->HasBitmap()) {
        Tell(engine::Reason::no_clipboard_picture);
        return false;
    }
    if (!clipboard->Open()) {
        Tell(engine::Reason::clipboard_failed);
        return false;
    }
    {
        // The copy is the loader's own; the clipboard keeps its bitmap and is closed right after.
        const OpenClipboard open(*clipboard);
        last_bitmap_ = Share(clipboard->CopyBitmap());
        if (!last_bitmap_) {
            Tell(engine::Reason::clipboard_picture_failed);
            return false;
        }
        if (uint64_t{last_bitmap_->width} * last_bitmap_->height > services_.max_pixels) {
            TellTooLarge(*last_bitmap_, {});
            last_bitmap_.reset();
            return false;
        }
    }
    TakeLastBitmap(before_taking);
    return true;
}

bool ImageLoader::LoadThroughPlugins(const std::string& path, const std::function<void()>& before_taking,
                                     std::stop_token stop) {
    last_bitmap_.reset();
    if (!services_.plugins) return false;
    if (path.size() > SusiePluginHost::kLongestPath) {
        // Said as it is: no plug-in was ever asked, so "failed to read" would mislead.
        Tell(engine::Reason::path_too_long, path);
        return false;
    }
    SusiePluginHost::Decoding decoding = services_.plugins->DecodeWithPlugins(path, services_.max_pixels, stop);
    last_bitmap_ = Share(std::move(decoding.bitmap));
    if (!last_bitmap_) {
        if (decoding.stopped) return false;
        if (decoding.failure) {
            Tell(PluginFailureReport(*decoding.failure, path));
        } else if (decoding.too_large) {
            platform::Bitmap claimed;
            claimed.width = decoding.too_large->width;
            claimed.height = decoding.too_large->height;
            TellTooLarge(claimed, path);
        } else if (decoding.out_of_memory) {
            engine::Report report = PluginReport(engine::Reason::plugin_no_memory, *decoding.out_of_memory);
            report.path = path;
            Tell(report);
        } else {
            Tell(engine::Reason::plugin_load_failed, path);
        }
        return false;
    }
    TakeLastBitmap(before_taking);
    return true;
}

bool ImageLoader::LoadWithPlatformDecoder(const std::string& path,
                                          const platform::ImageFileDecoder::ShownSize& shown_size) {
    picture_.reset();
    picture_alpha_ = false;
    own_width_ = own_height_ = 0;
    if (services_.decoder) {
        if (!shown_size) {
            picture_ = Share(services_.decoder->Decode(path));
        } else if (std::optional<platform::ImageFileDecoder::Shown> shown =
                       services_.decoder->DecodeToShow(path, shown_size)) {
            own_width_ = shown->own.width;
            own_height_ = shown->own.height;
            picture_ = Share(std::move(shown->bitmap));
        }
    }
    if (!picture_) {
        own_width_ = own_height_ = 0;
        Tell(engine::Reason::platform_load_failed, path);
        return false;
    }
    picture_alpha_ = picture_->bits_per_pixel == 32;
    return true;
}

uint32_t ImageLoader::Width() const { return own_width_ != 0 ? own_width_ : picture_ ? picture_->width : 0; }
uint32_t ImageLoader::Height() const { return own_height_ != 0 ? own_height_ : picture_ ? picture_->height : 0; }
int ImageLoader::BitsPerPixel() const { return picture_ ? picture_->bits_per_pixel : 0; }

bool ImageLoader::GetPixels(uint8_t* buffer) const {
    // The rows fetched are those of the last clipboard or plug-in bitmap, sized as the held
    // picture that the caller measured its buffer by; when the two are not one bitmap (a folder
    // marker or a platform-decoded picture is held) there are no rows to give.
    if (!buffer || !last_bitmap_ || picture_ != last_bitmap_) {
        Tell(engine::Reason::rows_failed);
        return false;
    }
    std::memcpy(buffer, last_bitmap_->rows.data(), last_bitmap_->rows.size());
    return true;
}

bool ImageLoader::ConvertPixels(uint8_t* buffer, int32_t bit_fill_method) const {
    const uint32_t width = Width();
    const uint32_t height = Height();
    const int bits_per_pixel = BitsPerPixel();
    const uint64_t out_row_bytes = static_cast<uint64_t>(width) * 3;
    platform::ByteBuffer scratch = platform::TryAllocate(out_row_bytes * height);
    if (!scratch) {
        Tell(engine::Reason::no_scratch_memory);
        return false;
    }
    if (!buffer || (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32)) {
        Tell(engine::Reason::clipboard_depth);
        return false;
    }
    ConvertRows(buffer, scratch.get(), width, height, bits_per_pixel, bit_fill_method);
    std::memcpy(buffer, scratch.get(), static_cast<size_t>(out_row_bytes * height));
    return true;
}

platform::ByteBuffer ImageLoader::TakeRgb(int32_t bit_fill_method) {
    if (!last_bitmap_ || picture_ != last_bitmap_) {
        Tell(engine::Reason::rows_failed);
        return nullptr;
    }
    const platform::Bitmap& bitmap = *last_bitmap_;
    if (bitmap.bits_per_pixel != 16 && bitmap.bits_per_pixel != 24 && bitmap.bits_per_pixel != 32) {
        Tell(engine::Reason::clipboard_depth);
        return nullptr;
    }
    const uint64_t out_row_bytes = static_cast<uint64_t>(bitmap.width) * 3;
    platform::ByteBuffer rgb = platform::TryAllocate(out_row_bytes * bitmap.height);
    if (!rgb) {
        Tell(engine::Reason::no_scratch_memory);
        return nullptr;
    }
    ConvertRows(bitmap.rows.data(), rgb.get(), bitmap.width, bitmap.height, bitmap.bits_per_pixel, bit_fill_method);
    picture_.reset();
    own_width_ = own_height_ = 0;
    last_bitmap_.reset();
    return rgb;
}

}  // namespace inputs
