// The platform's image decoder over QImageReader, and the conversions between Qt images and the
// core's bitmaps (bottom row first, rows padded to 4 bytes).

#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <memory>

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

namespace {

// The depth the core expects of the platform decoder for this image: 32 bits with alpha, 8 for
// grey, 24 otherwise. `grey_file` says what the file's header said, which a reduced read may no
// longer show in its format.
int DepthOf(const QImage& image, bool grey_file) {
    if (image.hasAlphaChannel()) return 32;
    if (grey_file || image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16 ||
        (image.format() == QImage::Format_Indexed8 && image.isGrayscale())) {
        return 8;
    }
    return 24;
}

// A reader of the file, upright (as the output will be when its Exif segment is not kept), the
// content deciding the format; none for what is not a regular file (Qt would wait forever on a
// FIFO named like a picture).
std::unique_ptr<QImageReader> ReaderFor(const std::string& path) {
    if (!platform::IsRegularFile(path)) return nullptr;
    QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
    auto reader = std::make_unique<QImageReader>(ToQtPath(path));
    reader->setAutoTransform(true);
    reader->setDecideFormatFromContent(true);
    return reader;
}

}  // namespace

std::optional<platform::Bitmap> QtImageFileDecoder::Decode(const std::string& path) {
    const std::unique_ptr<QImageReader> reader = ReaderFor(path);
    if (!reader) return std::nullopt;
    const QImage image = reader->read();
    if (image.isNull()) return std::nullopt;
    platform::Bitmap bitmap = ToBitmap(image, DepthOf(image, false));
    if (bitmap.width == 0) return std::nullopt;
    return bitmap;
}

std::optional<platform::ImageFileDecoder::Shown> QtImageFileDecoder::DecodeToShow(const std::string& path,
                                                                                  const ShownSize& shown_size) {
    const std::unique_ptr<QImageReader> reader = ReaderFor(path);
    if (!reader) return std::nullopt;
    // The header tells the stored size and how the picture is turned upright; the reduction is
    // asked for in the stored orientation, which the reader turns afterwards.
    const QSize stored = reader->size();
    const bool turned = (reader->transformation() & QImageIOHandler::TransformationRotate90) != 0;
    const bool grey_file = reader->imageFormat() == QImage::Format_Grayscale8;
    if (stored.isValid() && shown_size) {
        const QSize upright = turned ? stored.transposed() : stored;
        const Size shown = shown_size({static_cast<uint32_t>(upright.width()), static_cast<uint32_t>(upright.height())});
        QSize reduced(std::clamp<int>(static_cast<int>(shown.width), 1, upright.width()),
                      std::clamp<int>(static_cast<int>(shown.height), 1, upright.height()));
        if (turned) reduced.transpose();
        if (reduced != stored) reader->setScaledSize(reduced);
    }
    const QImage image = reader->read();
    if (image.isNull()) return std::nullopt;
    Shown result;
    result.bitmap = ToBitmap(image, DepthOf(image, grey_file));
    if (result.bitmap.width == 0) return std::nullopt;
    if (stored.isValid()) {
        result.own = turned ? Size{static_cast<uint32_t>(stored.height()), static_cast<uint32_t>(stored.width())}
                            : Size{static_cast<uint32_t>(stored.width()), static_cast<uint32_t>(stored.height())};
    } else {
        result.own = {result.bitmap.width, result.bitmap.height};
    }
    return result;
}

}  // namespace ui
