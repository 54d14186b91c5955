#include "ui/preview_canvas.h"

#include <QPainter>

#include "ui/gui_thread.h"
#include "ui/qt_platform.h"

namespace ui {

PreviewCanvas::PreviewCanvas(QWidget* parent)
    : QWidget(parent), canvas_(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied) {
    // Until something is painted the frame shows the dialog behind it, as an empty owner-drawn
    // frame does.
    canvas_.fill(Qt::transparent);
}

bool PreviewCanvas::StretchDraw(const platform::Bitmap& picture, const Rect& source,
                                const Rect& destination, bool alpha) {
    return RunOnGuiThread([&] {
        const QImage image = ToQImage(picture, alpha);
        if (image.isNull()) return false;
        {
            QPainter painter(&canvas_);
            if (!painter.isActive()) return false;
            // A halftone stretch averages the pixels it folds together.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setCompositionMode(alpha ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
            painter.drawImage(QRectF(destination.x, destination.y, destination.width, destination.height), image,
                              QRectF(source.x, source.y, source.width, source.height));
        }
        update();
        return true;
    });
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

}  // namespace ui
