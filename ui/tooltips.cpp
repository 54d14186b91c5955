/*
 * Breaks tip text into lines that fit a pixel width. Each paragraph is laid out on its own with
 * QTextLayout at the width less the frame, and each laid-out line is trimmed and joined back with
 * newlines.
 */
#include "ui/tooltips.h"

#include <QStringList>
#include <QTextLayout>

namespace ui {
namespace {

// What the tip's frame and margins take from its width.
constexpr int kTipFrame = 12;

}  // namespace

QString WrapTipText(const QString& text, const QFont& font, int max_width) {
    // The max keeps the width at least 1 pixel when max_width is 12 or less; the default 400 gives
    // 388.
    const int line_width = std::max(1, max_width - kTipFrame);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // An empty paragraph still yields one empty line, so blank lines in the text survive the
        // join.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(line_width);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
