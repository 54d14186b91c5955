// Choosing the input and the output: the JPEG-name rule of LoadInput, open and save with and
// without Shift, dropped files, the clipboard, and the preview of what was chosen.

#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "tests/support/pictures.h"
#include "tests/ui/ui_fixture.h"
#include "ui/preview_canvas.h"

namespace uitest {
namespace {

using pipeline::InputKind;

class Input : public UiTest {
protected:
    Input() {
        // Without plug-ins every name that is not a JPEG name is refused.
        WriteSettings("[AdvOption]\nNotUseSusie=1\n");
        std::filesystem::create_directories(Folder());
    }
    std::string Folder() const { return Path("photos"); }
    std::string Jpeg(const std::string& name, uint32_t width = 64, uint32_t height = 48) {
        const std::string path = Path(name);
        testsupport::WriteJpeg(path, testsupport::PhotoLike(width, height));
        return path;
    }
    static void Drop(QWidget* window, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // A drop goes to the widget that took the drag when it entered.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
    }
    static QString Text(const QWidget* window, int id) { return Control<QLineEdit>(window, id)->text(); }
    // Qt keeps the modifier keys of the last synthesized input event for the whole process: the
    // person lets go of Shift, so that nothing after counts it as held.
    static void LetGoOfShift(QWidget* window) {
        QTest::keyRelease(window, Qt::Key_Shift);
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    }
};

struct NameCase {
    const char* name;
    bool jpeg;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class JpegNames : public Input, public ::testing::WithParamInterface<NameCase> {};

TEST_P(JpegNames, DecideBetweenTheJpegDecoderAndThePlugins) {
    const NameCase& c = GetParam();
    // Every file holds a JPEG picture: only its name decides.
    const std::string file = Jpeg(c.name, 40, 30);
    auto window = MakeWindow();
    ASSERT_TRUE(window->LoadInput(Folder()));
    ASSERT_EQ(window->SelectedInputKind(), InputKind::Folder);

    EXPECT_EQ(window->LoadInput(file), c.jpeg);
    if (c.jpeg) {
        EXPECT_EQ(window->SelectedInputKind(), InputKind::File);
        EXPECT_EQ(window->SourcePath(), file);
        EXPECT_EQ(Text(window.get(), 1001).toStdString(), file);
        EXPECT_TRUE(window->InfoLine().startsWith(QStringLiteral("画像情報 : 40 x 30 (24 bit, "))) << window->InfoLine().toStdString();
    } else {
        // Refused before anything changed.
        EXPECT_EQ(window->SelectedInputKind(), InputKind::Folder);
        EXPECT_EQ(window->SourcePath(), Folder());
        EXPECT_EQ(window->InfoLine(), "画像情報 : (フォルダ入力)");
    }
    EXPECT_TRUE(recorder_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, JpegNames,
                         ::testing::Values(NameCase{"photo.jpg", true}, NameCase{"photo.JPE", true},
                                           NameCase{"photo.jpeg", true}, NameCase{"photo.JPEG", true},
                                           NameCase{"myjpeg", true}, NameCase{"photo.Jpg", false},
                                           NameCase{"photo.JPEg", false}, NameCase{"photo.png", false}));

TEST_F(Input, AJpegFileIsPreviewedAndUnticksOverwrite) {
    const std::string path = Path("red.jpg");
    testsupport::WriteJpeg(path, testsupport::Solid(100, 50, 220, 20, 20), {.quality = 95});
    auto window = MakeWindow();
    Control<QCheckBox>(window.get(), 1010)->setChecked(true);
    ASSERT_TRUE(window->LoadInput(path));
    EXPECT_FALSE(Control<QCheckBox>(window.get(), 1010)->isChecked());
    // A picture that fits the 260 x 220 box is drawn unscaled in its middle.
    const QImage& canvas = window->PreviewFrame()->Canvas();
    const QColor middle = canvas.pixelColor(130, 110);
    EXPECT_GT(middle.red(), 180);
    EXPECT_LT(middle.green(), 60);
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(212, 208, 200));  // the background around it
    EXPECT_EQ(Control(window.get(), 1015), window->PreviewFrame());
}

TEST_F(Input, ShiftOpenOfAFolderClearsTheOutputWhileADropKeepsIt) {
    const std::string output = Path("out.jpg");
    for (bool shift_open : {true, false}) {
        SCOPED_TRACE(shift_open ? "Shift + open" : "drop");
        auto window = MakeWindow();
        window->show();
        save_answers_ = {output};
        QTest::mouseClick(Control(window.get(), 1005), Qt::LeftButton);
        ASSERT_EQ(Text(window.get(), 1004).toStdString(), output);
        ASSERT_EQ(window->DestinationPath(), output);

        if (shift_open) {
            folder_answers_ = {Folder()};
            QTest::mouseClick(Control(window.get(), 1002), Qt::LeftButton, Qt::ShiftModifier);
            LetGoOfShift(window.get());
            ASSERT_EQ(folder_calls_.size(), 1u);
            EXPECT_EQ(folder_calls_[0].parent, window.get());
            EXPECT_FALSE(folder_calls_[0].allow_new_folder);  // no new-folder button for the input
            EXPECT_TRUE(open_filters_.empty());
            EXPECT_EQ(Text(window.get(), 1004), "");
            EXPECT_EQ(window->DestinationPath(), "");
        } else {
            Drop(window.get(), {QString::fromStdString(Folder())});
            EXPECT_EQ(Text(window.get(), 1004).toStdString(), output);
            EXPECT_EQ(window->DestinationPath(), output);
        }
        EXPECT_EQ(window->SelectedInputKind(), InputKind::Folder);
        EXPECT_EQ(window->SourcePath(), Folder());
        EXPECT_EQ(Text(window.get(), 1001).toStdString(), Folder());
        EXPECT_EQ(window->InfoLine(), "画像情報 : (フォルダ入力)");
        EXPECT_TRUE(recorder_.Messages().empty());
        folder_calls_.clear();
    }
}

TEST_F(Input, OpenOffersTheJpegPatternsAndRefusesOtherFormats) {
    const std::string photo = Jpeg("photo.jpg");
    testsupport::WriteText(Path("notes.txt"), "text");
    auto window = MakeWindow();
    window->show();
    open_answers_ = {photo, Path("notes.txt")};
    QTest::mouseClick(Control(window.get(), 1002), Qt::LeftButton);
    ASSERT_EQ(open_filters_.size(), 1u);
    // No plug-in patterns: both places stay empty.
    EXPECT_EQ(open_filters_[0], "画像ファイル (*.jpg;*.jpeg;*.jpe;)|*.jpg;*.jpeg;*.jpe;|");
    EXPECT_EQ(window->SourcePath(), photo);
    EXPECT_TRUE(recorder_.Messages().empty());

    QTest::mouseClick(Control(window.get(), 1002), Qt::LeftButton);
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "対応していないフォーマットです\n" + Path("notes.txt"));
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
    EXPECT_EQ(messages[0].owner, window.get());
    EXPECT_EQ(window->SourcePath(), photo);
}

TEST_F(Input, SaveChoosesAFileOrWithShiftAFolder) {
    const std::string folder = Path("out");
    std::filesystem::create_directories(folder);
    auto window = MakeWindow();
    window->show();
    save_answers_ = {Path("result.jpg")};
    QTest::mouseClick(Control(window.get(), 1005), Qt::LeftButton);
    ASSERT_EQ(save_filters_, std::vector<std::string>{"Jpegファイル (*.jpg)|*.jpg|"});
    EXPECT_EQ(window->DestinationPath(), Path("result.jpg"));

    folder_answers_ = {folder};
    QTest::mouseClick(Control(window.get(), 1005), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(folder_calls_.size(), 1u);
    EXPECT_EQ(folder_calls_[0].parent, window.get());
    EXPECT_TRUE(folder_calls_[0].allow_new_folder);  // with a new-folder button for the output
    EXPECT_EQ(window->DestinationPath(), folder);
    EXPECT_EQ(Text(window.get(), 1004).toStdString(), folder);
    // A cancelled browser changes nothing.
    QTest::mouseClick(Control(window.get(), 1005), Qt::LeftButton, Qt::ShiftModifier);
    LetGoOfShift(window.get());
    EXPECT_EQ(window->DestinationPath(), folder);
    EXPECT_EQ(window->SelectedInputKind(), InputKind::File);
}

TEST_F(Input, OfThreeDroppedFilesOnlyTheFirstIsLoaded) {
    const std::string first = Jpeg("first.jpg", 30, 20);
    const std::string second = Jpeg("second.jpg", 50, 40);
    auto window = MakeWindow();
    Drop(window.get(), {QString::fromStdString(first), QString::fromStdString(second), QString::fromStdString(Path("x.jpg"))});
    EXPECT_EQ(window->SourcePath(), first);
    EXPECT_TRUE(window->InfoLine().startsWith(QStringLiteral("画像情報 : 30 x 20 (24 bit, "))) << window->InfoLine().toStdString();
    EXPECT_TRUE(recorder_.Messages().empty());

    Drop(window.get(), {QString::fromStdString(Path("notes.Jpg"))});
    ASSERT_EQ(recorder_.Texts(), std::vector<std::string>{"対応していないフォーマットです\n" + Path("notes.Jpg")});
}

TEST_F(Input, TheClipboardPictureIsTakenWithoutSizeAndLocksOverwriteAndTheInputBox) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(picture);
    const std::string photo = Jpeg("photo.jpg");
    auto window = MakeWindow();
    window->show();
    ASSERT_TRUE(window->LoadInput(photo));
    Control<QCheckBox>(window.get(), 1010)->setChecked(true);
    // Typed but never read: the command writes the stored values back.
    Control<QLineEdit>(window.get(), 1006)->setText("555");

    QTest::mouseClick(Control(window.get(), 1003), Qt::LeftButton);
    EXPECT_EQ(window->InfoLine(), "画像情報 : 40 x 30 (32 bit)");
    EXPECT_EQ(window->SelectedInputKind(), InputKind::Clipboard);
    EXPECT_EQ(window->SourcePath(), pipeline::kClipboardMarker);
    EXPECT_EQ(Text(window.get(), 1001).toStdString(), photo);  // the shown path stays
    EXPECT_EQ(Text(window.get(), 1006), "100");
    auto* overwrite = Control<QCheckBox>(window.get(), 1010);
    EXPECT_FALSE(overwrite->isChecked());
    EXPECT_FALSE(overwrite->isEnabled());
    EXPECT_FALSE(Control(window.get(), 1001)->isEnabled());
    const QColor middle = window->PreviewFrame()->Canvas().pixelColor(130, 110);
    EXPECT_EQ(middle, QColor(10, 200, 30));
    EXPECT_TRUE(recorder_.Messages().empty());

    // Back to a file: both controls take input again.
    ASSERT_TRUE(window->LoadInput(photo));
    window->RefreshControlStates();
    EXPECT_TRUE(overwrite->isEnabled());
    EXPECT_TRUE(Control(window.get(), 1001)->isEnabled());
}

TEST_F(Input, AnEmptyClipboardChangesNothing) {
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    const std::string photo = Jpeg("photo.jpg");
    auto window = MakeWindow();
    ASSERT_TRUE(window->LoadInput(photo));
    window->OnClipboard();
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "クリップボードに画像データがありません");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Information);
    EXPECT_EQ(messages[0].owner, window.get());
    EXPECT_EQ(window->SelectedInputKind(), InputKind::File);
    EXPECT_EQ(window->SourcePath(), photo);
}

}  // namespace
}  // namespace uitest
