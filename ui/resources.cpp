#include "ui/resources.h"

#include <QDir>

// The resource file is linked into a static library; naming its initialiser keeps the linker from
// dropping it. Q_INIT_RESOURCE must be used outside any namespace.
static void InitTessavoResources() { Q_INIT_RESOURCE(tessavo); }

namespace ui {
namespace {

void EnsureResources() {
    static const bool done = [] {
        InitTessavoResources();
        return true;
    }();
    (void)done;
}

}  // namespace

QIcon ProgramIcon() {
    EnsureResources();
    QIcon icon;
    for (const char* size : {"16", "32", "48"}) {
        icon.addFile(QStringLiteral(":/tessavo/icon128_%1.png").arg(QLatin1String(size)));
    }
    return icon;
}

QPixmap CreditsBitmap() {
    EnsureResources();
    return QPixmap(QStringLiteral(":/tessavo/bitmap131.png"));
}

}  // namespace ui
