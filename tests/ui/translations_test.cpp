// Qt's own texts in the program's language: the standard buttons and the dialogs Qt draws itself,
// and quiet English when Qt's translations are not installed.

#include "ui/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

#include "tests/support/temp_dir.h"

namespace uitest {
namespace {

QString CancelText() {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

TEST(Translations, StandardButtonsAndFileDialogsSpeakJapanese) {
    const auto japanese = ui::LoadDesktopLanguage(QStringLiteral("ja"));
    ASSERT_NE(japanese, nullptr);
    ASSERT_NE(japanese->QtTexts(), nullptr)
        << "qtbase_ja.qm in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const ui::LanguageInUse in_use(*japanese);

    EXPECT_EQ(CancelText(), QString::fromUtf8("キャンセル"));

    // Qt's own file dialog, as the program gets it where the desktop offers none.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QLabel* file_name = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(file_name, nullptr);
    EXPECT_EQ(file_name->text(), QString::fromUtf8("ファイル名(&N):"));
    const QLabel* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(look_in, nullptr);
    EXPECT_EQ(look_in->text(), QString::fromUtf8("アドレス:"));
}

TEST(Translations, WithoutQtsTranslationsQtStaysInEnglish) {
    testsupport::TempDir empty;
    const auto japanese = ui::LoadDesktopLanguage(QStringLiteral("ja"), QString::fromStdString(empty.Path()));
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->QtTexts(), nullptr);
    const ui::LanguageInUse in_use(*japanese);
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
}

// The Language setting decides; "auto" follows the user's UI languages. Leaving a language puts
// Qt and our words back as they were.
TEST(Translations, TheSettingChoosesTheLanguageOfOurWindowsAndOfQts) {
    const auto english = ui::LoadDesktopLanguage(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->Code(), QStringLiteral("en"));
    {
        const ui::LanguageInUse in_use(*english);
        EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
        EXPECT_EQ(ui::Tr("MainWindow", "処理開始"), QStringLiteral("Start"));
        EXPECT_EQ(messages::Tr("Outcomes", "失敗"), "failed");
    }
    EXPECT_EQ(ui::Tr("MainWindow", "処理開始"), QString::fromUtf8("処理開始"));
    EXPECT_EQ(messages::Tr("Outcomes", "失敗"), "失敗");
    EXPECT_EQ(ui::LoadDesktopLanguage(QStringLiteral("ja"))->Code(), QStringLiteral("ja"));
    const QString automatic = ui::LoadDesktopLanguage(QStringLiteral("auto"))->Code();
    EXPECT_EQ(automatic, QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("ja")) ? "ja" : "en");
}

}  // namespace
}  // namespace uitest
