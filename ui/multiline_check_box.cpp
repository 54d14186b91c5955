/*
 * Sizes and paints a check box whose label is broken into lines that fit the width left beside the
 * indicator. WrappedText lays the label out with QTextLayout at TextWidth and joins the lines with
 * newlines. Both sizeHint and paintEvent put that wrapped text into the style option, so the size
 * that is measured matches what is painted. The minimum size is the same as the size hint, and the
 * whole widget takes clicks.
 */
#include "ui/multiline_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

namespace ui {

MultilineCheckBox::MultilineCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

// Indicator width plus label spacing and 4 pixels come off the widget width. For example, a
// 100-pixel box with 17 pixels of indicator and spacing leaves 79; the result never falls below 1,
// so a very narrow box still lays out.
int MultilineCheckBox::TextWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    // A little room for the focus frame around the text.
    return std::max(1, width() - indicator - 4);
}

QString MultilineCheckBox::WrappedText() const {
    // Japanese text may break between any two characters; Latin words stay whole where they can.
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is read from the current widget width, so the wrapping, and through it
        // sizeHint, changes as the box is resized.
        line.setLineWidth(TextWidth());
        // Each line is cut from the unchanged text by its layout range; trimming drops the spaces
        // left at word breaks.
        lines << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

QSize MultilineCheckBox::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = WrappedText();
    // The size is taken over the joined lines, so its height counts every wrapped line.
    const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, text_size, this);
}

QSize MultilineCheckBox::minimumSizeHint() const { return sizeHint(); }

void MultilineCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = WrappedText();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

bool MultilineCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace ui
