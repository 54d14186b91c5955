// A clipboard picture as the image loader takes it (inputs::ImageLoader::ImportClipboard): every
// answer a clipboard may give, then any bitmap it hands over, of any size, depth and row bytes.
// The loader takes only a bitmap whose rows are really there, leaves what it held when it refuses,
// closes what it opened, and gives the same pixels by both of its ways (GetPixels with
// ConvertPixels, and TakeRgb).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "inputs/image_loader.h"

namespace {

// Few pixels: the checks are the same for large pictures, which only cost time.
constexpr uint64_t kMaxPixels = uint64_t{1} << 16;

// The depths a clipboard might claim: the loader's own, and some it must refuse.
constexpr int kDepths[] = {16, 24, 32, 1, 4, 8, 0, 15, 48, -8};

class FuzzedClipboard : public platform::Clipboard {
public:
    bool HasBitmap() override { return has_bitmap; }
    bool Open() override {
        FUZZ_CHECK(!open_);
        open_ = opens;
        return opens;
    }
    std::optional<platform::Bitmap> CopyBitmap() override {
        FUZZ_CHECK(open_);
        return bitmap;
    }
    void Close() override {
        FUZZ_CHECK(open_);
        open_ = false;
    }
    bool IsOpen() const { return open_; }

    bool has_bitmap = true;
    bool opens = true;
    std::optional<platform::Bitmap> bitmap;

private:
    bool open_ = false;
};

class KeptReports : public engine::Reports {
public:
    void Tell(const engine::Report& report) override { reasons.push_back(report.reason); }
    std::vector<engine::Reason> reasons;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Bytes input(data, size);
    const uint8_t choices = input.U8();
    FuzzedClipboard clipboard;
    clipboard.has_bitmap = (choices & 1) == 0;
    clipboard.opens = (choices & 2) == 0;
    if ((choices & 4) == 0) {
        platform::Bitmap bitmap;
        bitmap.width = input.U16() % 512;
        bitmap.height = input.U16() % 512;
        bitmap.bits_per_pixel = kDepths[input.U8() % (sizeof kDepths / sizeof kDepths[0])];
        const std::span<const uint8_t> rows = input.Rest();
        bitmap.rows.assign(rows.begin(), rows.end());
        // Mostly rows of the size the picture needs (so that the conversions are reached), the
        // rest as the input has them.
        if ((choices & 8) == 0 && bitmap.bits_per_pixel > 0) {
            bitmap.rows.resize(platform::Bitmap::RowBytes(bitmap.width, bitmap.bits_per_pixel) * bitmap.height, 0x5A);
        }
        clipboard.bitmap = std::move(bitmap);
    }
    const int32_t bit_fill = (choices >> 4) & 1;

    KeptReports reports;
    inputs::ImageLoader::Services services;
    services.reports = &reports;
    services.clipboard = &clipboard;
    services.max_pixels = kMaxPixels;
    inputs::ImageLoader loader(services);
    // Something held before, which a refused import must leave.
    static const platform::Bitmap kHeld{1, 1, 32, std::vector<uint8_t>(4, 0)};
    loader.HoldResource(kHeld, true);

    const bool imported = loader.ImportClipboard();
    FUZZ_CHECK(!clipboard.IsOpen());
    if (!imported) {
        FUZZ_CHECK(loader.Picture().get() == &kHeld);
        FUZZ_CHECK(reports.reasons.size() == 1);
        const engine::Reason reason = reports.reasons.front();
        FUZZ_CHECK(reason == engine::Reason::no_clipboard_picture || reason == engine::Reason::clipboard_failed ||
                   reason == engine::Reason::clipboard_picture_failed || reason == engine::Reason::too_large);
        return 0;
    }
    FUZZ_CHECK(reports.reasons.empty());
    const platform::Bitmap& given = *clipboard.bitmap;
    FUZZ_CHECK(loader.Width() == given.width && loader.Height() == given.height);
    FUZZ_CHECK(loader.BitsPerPixel() == given.bits_per_pixel);
    FUZZ_CHECK(given.width > 0 && given.height > 0 && uint64_t{given.width} * given.height <= kMaxPixels);
    FUZZ_CHECK(given.rows.size() == given.RowBytes() * given.height);

    // The buffer the main window measures by the held picture: four bytes a pixel.
    const size_t pixels = size_t{given.width} * given.height;
    std::vector<uint8_t> fetched(pixels * 4);
    FUZZ_CHECK(loader.GetPixels(fetched.data()));
    const bool converted = loader.ConvertPixels(fetched.data(), bit_fill);
    const bool taken_depth = given.bits_per_pixel == 16 || given.bits_per_pixel == 24 || given.bits_per_pixel == 32;
    FUZZ_CHECK(converted == taken_depth);
    const platform::ByteBuffer rgb = loader.TakeRgb(bit_fill);
    FUZZ_CHECK((rgb != nullptr) == taken_depth);
    if (!taken_depth) {
        FUZZ_CHECK(reports.reasons.size() == 2 && reports.reasons[0] == engine::Reason::clipboard_depth &&
                   reports.reasons[1] == engine::Reason::clipboard_depth);
        return 0;
    }
    FUZZ_CHECK(std::memcmp(fetched.data(), rgb.get(), pixels * 3) == 0);
    // Taken: the loader holds the bitmap no more.
    FUZZ_CHECK(!loader.HasPicture());
    return 0;
}
