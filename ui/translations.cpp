#include "ui/translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace ui {

QTranslator* InstallJapaneseTranslations(QCoreApplication& application, const QString& folder) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ja"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace ui
