// The platform's image decoder over QImageReader, and the conversions between Qt images and the
// core's bitmaps (bottom row first, rows padded to 4 bytes).

#include <QImageReader>
#include <algorithm>
#include <cstring>

#include "platform/file_stream.h"
#include "ui/qt_platform.h"

namespace ui {
namespace {

// Large photographs must not fail on Qt's default allocation limit.
constexpr int kAllocationLimitMegabytes = 4096;

QImage::Format QtFormatOf(int bits_per_pixel, bool alpha) {
    switch (bits_per_pixel) {
        case 8: return QImage::Format_Grayscale8;
        case 16: return QImage::Format_RGB555;  // little-endian 5-5-5 words
        case 24: return QImage::Format_BGR888;
        case 32: return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;  // B, G, R, A in memory
        default: return QImage::Format_Invalid;
    }
}

}  // namespace

QImage ToQImage(const platform::Bitmap& bitmap, bool alpha) {
    const QImage::Format format = QtFormatOf(bitmap.bits_per_pixel, alpha);
    if (format == QImage::Format_Invalid || bitmap.width == 0 || bitmap.height == 0) return QImage();
    const size_t row_bytes = bitmap.RowBytes();
    if (bitmap.rows.size() < row_bytes * bitmap.height) return QImage();
    QImage image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), format);
    if (image.isNull()) return image;
    const size_t copy = std::min(row_bytes, static_cast<size_t>(image.bytesPerLine()));
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.rows.data() + static_cast<size_t>(bitmap.height - 1 - y) * row_bytes;
        std::memcpy(image.scanLine(static_cast<int>(y)), row, copy);
    }
    return image;
}

platform::Bitmap ToBitmap(const QImage& image, int bits_per_pixel) {
    platform::Bitmap bitmap;
    const QImage::Format format = QtFormatOf(bits_per_pixel, bits_per_pixel == 32);
    const QImage converted = image.convertToFormat(format);
    if (converted.isNull()) return bitmap;
    bitmap.width = static_cast<uint32_t>(converted.width());
    bitmap.height = static_cast<uint32_t>(converted.height());
    bitmap.bits_per_pixel = bits_per_pixel;
    const size_t row_bytes = bitmap.RowBytes();
    const size_t pixel_bytes = static_cast<size_t>(converted.width()) * static_cast<size_t>(bits_per_pixel / 8);
    bitmap.rows.assign(row_bytes * bitmap.height, 0);
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        uint8_t* row = bitmap.rows.data() + static_cast<size_t>(bitmap.height - 1 - y) * row_bytes;
        std::memcpy(row, converted.constScanLine(static_cast<int>(y)), pixel_bytes);
    }
    return bitmap;
}

std::optional<platform::Bitmap> QtImageFileDecoder::Decode(const std::string& path) {
    // Qt would wait forever on a FIFO named like a picture.
    if (!platform::IsRegularFile(path)) return std::nullopt;
    QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
    QImageReader reader(ToQtPath(path));
    // Upright, as the output will be when its Exif segment is not kept, and the content decides
    // the format.
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    int bits = 24;
    if (image.hasAlphaChannel()) {
        bits = 32;
    } else if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16 ||
               (image.format() == QImage::Format_Indexed8 && image.isGrayscale())) {
        bits = 8;
    }
    platform::Bitmap bitmap = ToBitmap(image, bits);
    if (bitmap.width == 0) return std::nullopt;
    return bitmap;
}

}  // namespace ui
