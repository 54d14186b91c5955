#pragma once
// A check box whose text wraps onto further lines within the box's width, as a check box with
// the multi-line style does. text() stays the text as given; only the painting breaks it.

#include <QCheckBox>

namespace ui {

class MultilineCheckBox : public QCheckBox {
public:
    explicit MultilineCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as it is painted: broken into lines that fit beside the indicator.
    QString WrappedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole box takes the click, the second line included.
    bool hitButton(const QPoint& pos) const override;

private:
    int TextWidth() const;
};

}  // namespace ui
