// Qt's own texts in Japanese: the standard buttons and the dialogs Qt draws itself, and quiet
// English when Qt's translations are not installed.

#include "ui/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include "tests/support/temp_dir.h"

namespace uitest {
namespace {

// Takes the translator out again, so that the tests after this one see Qt as it was.
class InstalledTranslator {
public:
    explicit InstalledTranslator(QTranslator* translator) : translator_(translator) {}
    ~InstalledTranslator() {
        if (!translator_) return;
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    InstalledTranslator(const InstalledTranslator&) = delete;
    InstalledTranslator& operator=(const InstalledTranslator&) = delete;
    QTranslator* get() const { return translator_; }

private:
    QTranslator* translator_;
};

QString CancelText() {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

TEST(Translations, StandardButtonsAndFileDialogsSpeakJapanese) {
    const InstalledTranslator installed(ui::InstallJapaneseTranslations(*QCoreApplication::instance()));
    ASSERT_NE(installed.get(), nullptr) << "qtbase_ja.qm in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();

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
    const InstalledTranslator installed(
        ui::InstallJapaneseTranslations(*QCoreApplication::instance(), QString::fromStdString(empty.Path())));
    EXPECT_EQ(installed.get(), nullptr);
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace uitest
