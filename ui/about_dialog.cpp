#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_layout.h"
#include "ui/resources.h"
#include "ui/translations.h"

namespace ui {
namespace {

// Marked only so the catalogue extraction finds it; the translation happens later, in Tr.
constexpr const char* kCopyright = QT_TRANSLATE_NOOP("AboutDialog", "Copyright (C) Tessavo の開発者");
constexpr const char* kCredits =
    QT_TRANSLATE_NOOP("AboutDialog",
                      "JPEG の圧縮と展開には libjpeg-turbo を利用しています。\n"
                      "このソフトウェアは Independent JPEG Group の成果に一部基づいています。\n\n"
                      "画面は Qt で作られています。\n\n"
                      "JPEG 以外の画像は Susie プラグインを介して読み込みます。");

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(Tr("AboutDialog", kCaption));
    setWindowIcon(ProgramIcon());
    DialogBuilder build(this, 294, 183);

    auto* icon = new QLabel;
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    build.Place(icon, DialogBuilder::kNoId, {11, 10, 21, 20});
    // Not passed through Tr: the version line reads the same in every language.
    build.Label(QString::fromUtf8(kVersionLine), {44, 12, 200, 8});
    build.Label(Tr("AboutDialog", kCopyright), {44, 24, 200, 8});
    build.GroupBox(Tr("AboutDialog", "クレジット"), {7, 40, 280, 114});
    auto* picture = new QLabel;
    const QPixmap credits_picture = CreditsBitmap();
    picture->setPixmap(credits_picture);
    picture->setAlignment(Qt::AlignCenter);
    build.Place(picture, DialogBuilder::kNoId, {16, 54, 56, 56});
    auto* credits = build.Label(Tr("AboutDialog", kCredits), {80, 54, 200, 94});
    credits->setWordWrap(true);
    QPushButton* ok = build.Button(1, QStringLiteral("OK"), {237, 162, 50, 14}, true);
    build.Finish();
    // OK only accepts; the dialog stores nothing.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ui
