#pragma once
// The preview frame (control 1015): a 260 x 220 canvas that the image loader paints into at any
// time and that keeps what was painted, shown from its top left corner.

#include <QImage>
#include <QWidget>

#include "ui/preview_surface.h"

namespace ui {

class PreviewCanvas : public QWidget, public PreviewSurface {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 220;

    explicit PreviewCanvas(QWidget* parent = nullptr);

    bool StretchDraw(const platform::Bitmap& picture, const Rect& source, const Rect& destination,
                     bool alpha) override;

    // What has been painted so far; transparent where nothing has been.
    const QImage& Canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage canvas_;
};

}  // namespace ui
