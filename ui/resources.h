#pragma once
// The program's icon and pictures from the Qt resource file (resources/tessavo.qrc).

#include <QIcon>
#include <QPixmap>

namespace ui {

// Icon 128, in every size it comes in.
QIcon ProgramIcon();
// Bitmap 131, the picture beside the About box's credits.
QPixmap CreditsBitmap();

}  // namespace ui
