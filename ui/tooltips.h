#pragma once
// Tool tips as the main window shows them: several lines, none wider than 400 pixels.

#include <QFont>
#include <QString>

namespace ui {

inline constexpr int kTipMaxWidth = 400;

// The text broken into lines that each fit `max_width` pixels of `font` (the tip's frame
// included); the line breaks of the text itself are kept.
QString WrapTipText(const QString& text, const QFont& font, int max_width = kTipMaxWidth);

}  // namespace ui
