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

#include "messages/sizes.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/preview_bitmaps.h"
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
                                           NameCase{"myjpeg", true}, NameCase{"photo.Jpg", true},
                                           NameCase{"Small.JPEg", true}, NameCase{"photo.png", false}));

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

struct OrientationCase {
    uint16_t orientation;
    // The picture as it is viewed: its size, and the colours of its top-left and bottom-right
    // quarters.
    uint32_t width;
    uint32_t height;
    QColor top_left;
    QColor bottom_right;
};

void PrintTo(const OrientationCase& c, std::ostream* out) { *out << "Orientation" << c.orientation; }

class ExifOrientation : public Input, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(ExifOrientation, ThePreviewShowsThePictureUpright) {
    const OrientationCase& c = GetParam();
    // Stored 80 x 40: the left half red, the right half blue.
    testsupport::Rgb picture = testsupport::Solid(80, 40, 220, 20, 20);
    for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 40; x < 80; ++x) {
            uint8_t* pixel = picture.pixels.data() + (static_cast<size_t>(y) * 80 + x) * 3;
            pixel[0] = 20;
            pixel[1] = 20;
            pixel[2] = 220;
        }
    }
    const std::string path = Path("turned.jpg");
    testsupport::WriteJpeg(path, picture,
                           {.quality = 95, .leading_segments = {testsupport::ExifOrientationSegment(c.orientation)}});
    auto window = MakeWindow();
    ASSERT_TRUE(window->LoadInput(path));
    EXPECT_TRUE(window->InfoLine().startsWith(
        QStringLiteral("画像情報 : %1 x %2 (24 bit, ").arg(c.width).arg(c.height)))
        << window->InfoLine().toStdString();

    // Small enough to be drawn unscaled in the middle of the 260 x 220 box.
    const QImage& canvas = window->PreviewFrame()->Canvas();
    const int left = static_cast<int>(260 - c.width) / 2;
    const int top = static_cast<int>(220 - c.height) / 2;
    const int width = static_cast<int>(c.width);
    const int height = static_cast<int>(c.height);
    const auto near = [](const QColor& seen, const QColor& expected) {
        return std::abs(seen.red() - expected.red()) < 40 && std::abs(seen.green() - expected.green()) < 40 &&
               std::abs(seen.blue() - expected.blue()) < 40;
    };
    const QColor top_left = canvas.pixelColor(left + width / 4, top + height / 4);
    const QColor bottom_right = canvas.pixelColor(left + 3 * width / 4, top + 3 * height / 4);
    EXPECT_TRUE(near(top_left, c.top_left)) << top_left.name().toStdString();
    EXPECT_TRUE(near(bottom_right, c.bottom_right)) << bottom_right.name().toStdString();
    // Just outside the picture on every side: the background.
    const QColor background(212, 208, 200);
    EXPECT_EQ(canvas.pixelColor(left - 2, top + height / 2), background);
    EXPECT_EQ(canvas.pixelColor(left + width + 1, top + height / 2), background);
    EXPECT_EQ(canvas.pixelColor(left + width / 2, top - 2), background);
    EXPECT_EQ(canvas.pixelColor(left + width / 2, top + height + 1), background);
    EXPECT_TRUE(recorder_.Messages().empty());
}

const QColor kRed(220, 20, 20);
const QColor kBlue(20, 20, 220);

INSTANTIATE_TEST_SUITE_P(Tags, ExifOrientation,
                         ::testing::Values(OrientationCase{1, 80, 40, kRed, kBlue},
                                           // Half a turn.
                                           OrientationCase{3, 80, 40, kBlue, kRed},
                                           // A quarter turn clockwise: the left edge on top.
                                           OrientationCase{6, 40, 80, kRed, kBlue},
                                           // A quarter turn anticlockwise: the right edge on top.
                                           OrientationCase{8, 40, 80, kBlue, kRed}),
                         [](const ::testing::TestParamInfo<OrientationCase>& param) {
                             return "Orientation" + std::to_string(param.param.orientation);
                         });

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

TEST_F(Input, APathTooLongForThePluginsIsSaidToBeSo) {
    // With plug-ins on, a path longer than a plug-in's name buffer is never handed to one; without
    // them such a name is simply unsupported.
    const std::string long_name = Path(std::string(240, 'p') + ".png");
    ASSERT_GT(long_name.size(), 260u);
    for (const bool plugins : {true, false}) {
        WriteSettings(plugins ? "[AdvOption]\nNotUseSusie=0\n" : "[AdvOption]\nNotUseSusie=1\n");
        recorder_.Clear();
        auto window = MakeWindow();
        window->show();
        open_answers_ = {long_name};
        QTest::mouseClick(Control(window.get(), 1002), Qt::LeftButton);
        const std::string said = plugins ? "パスが長すぎるためSusieプラグインに渡せません\n" : "対応していないフォーマットです\n";
        EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{said + long_name}) << plugins;
        EXPECT_TRUE(window->SourcePath().empty());
    }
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

enum class Chosen { Nothing, File, Folder, Clipboard, ClipboardAfterFile };

struct StartFolderCase {
    const char* name;
    Chosen input;     // photos/a.jpg, the folder photos, or the clipboard's picture
    const char* output;  // what the save dialog gives, under the test's folder; none when null
    // Where the open dialog and the input's folder browser, and the save dialog and the output's
    // folder browser start, under the test's folder; "~" for the home folder.
    const char* input_start;
    const char* output_start;
};

void PrintTo(const StartFolderCase& c, std::ostream* out) { *out << c.name; }

const StartFolderCase kStartFolders[] = {
    {"NothingChosen", Chosen::Nothing, nullptr, "~", "~"},
    {"AFile", Chosen::File, nullptr, "photos", "photos"},
    {"AFolder", Chosen::Folder, nullptr, "photos", "photos"},
    {"TheClipboard", Chosen::Clipboard, nullptr, "~", "~"},
    // The file's folder is no longer the input's once the clipboard's picture is taken.
    {"TheClipboardAfterAFile", Chosen::ClipboardAfterFile, nullptr, "~", "~"},
    {"AFileAndAnOutputFile", Chosen::File, "out/result.jpg", "photos", "out"},
    {"AFileAndAnOutputFolder", Chosen::File, "out", "photos", "out"},
    {"AnOutputOnly", Chosen::Nothing, "out/result.jpg", "~", "out"},
    {"TheClipboardAndAnOutputFile", Chosen::Clipboard, "out/result.jpg", "~", "out"},
    // An output in a folder that is not there: the input's folder instead.
    {"AnOutputWhoseFolderIsGone", Chosen::File, "out/gone/result.jpg", "photos", "photos"},
};

class StartFolders : public Input, public ::testing::WithParamInterface<StartFolderCase> {
protected:
    void TakeClipboardPicture(ui::MainWindow& window) {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        QGuiApplication::clipboard()->setImage(picture);
        window.OnClipboard();
        ASSERT_EQ(window.SelectedInputKind(), InputKind::Clipboard);
    }
};

TEST_P(StartFolders, TheDialogsStartInTheFolderOfTheInputOrTheOutput) {
    const StartFolderCase& c = GetParam();
    const std::string home = Path("home");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(Path("out"));
    const ScopedVariable home_variable("HOME", home);
    const std::string photo = Jpeg("photos/a.jpg");
    auto window = MakeWindow();
    window->show();
    switch (c.input) {
        case Chosen::Nothing: break;
        case Chosen::File: ASSERT_TRUE(window->LoadInput(photo)); break;
        case Chosen::Folder: ASSERT_TRUE(window->LoadInput(Folder())); break;
        case Chosen::Clipboard: ASSERT_NO_FATAL_FAILURE(TakeClipboardPicture(*window)); break;
        case Chosen::ClipboardAfterFile:
            ASSERT_TRUE(window->LoadInput(photo));
            ASSERT_NO_FATAL_FAILURE(TakeClipboardPicture(*window));
            break;
    }
    if (c.output) {
        save_answers_ = {Path(c.output)};
        window->OnSave();
        ASSERT_EQ(window->DestinationPath(), Path(c.output));
    }
    open_starts_.clear();
    save_starts_.clear();

    // Every dialog is cancelled, so that nothing changes between them.
    QTest::mouseClick(Control(window.get(), 1002), Qt::LeftButton);
    QTest::mouseClick(Control(window.get(), 1005), Qt::LeftButton);
    QTest::mouseClick(Control(window.get(), 1002), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(Control(window.get(), 1005), Qt::LeftButton, Qt::ShiftModifier);
    LetGoOfShift(window.get());
    const auto expected = [&](const char* name) { return std::string(name) == "~" ? home : Path(name); };
    // A folder's output is chosen in the folder browser, with or without Shift: the plain click
    // on 保存 is the browser's first call then.
    const bool folder_input = c.input == Chosen::Folder;
    ASSERT_EQ(open_starts_.size(), 1u);
    ASSERT_EQ(save_starts_.size(), folder_input ? 0u : 1u);
    ASSERT_EQ(folder_calls_.size(), folder_input ? 3u : 2u);
    const FolderCall& input_browser = folder_calls_[folder_input ? 1 : 0];
    const FolderCall& output_browser = folder_calls_[folder_input ? 2 : 1];
    EXPECT_EQ(open_starts_[0], expected(c.input_start));
    EXPECT_EQ(input_browser.start_folder, expected(c.input_start));
    EXPECT_FALSE(input_browser.allow_new_folder);
    if (folder_input) {
        EXPECT_EQ(folder_calls_[0].start_folder, expected(c.output_start));
        EXPECT_TRUE(folder_calls_[0].allow_new_folder);
    } else {
        EXPECT_EQ(save_starts_[0], expected(c.output_start));
    }
    EXPECT_EQ(output_browser.start_folder, expected(c.output_start));
    EXPECT_TRUE(output_browser.allow_new_folder);
    EXPECT_TRUE(recorder_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, StartFolders, ::testing::ValuesIn(kStartFolders),
                         [](const ::testing::TestParamInfo<StartFolderCase>& param) {
                             return std::string(param.param.name);
                         });

// A large photograph is held only as large as the preview shows it; the information line still
// tells its own size, and it is drawn into its place.
TEST_F(Input, ALargePhotographIsHeldAtTheSizeThePreviewShows) {
    const std::string photo = Jpeg("large.jpg", 3000, 2000);
    auto window = MakeWindow();
    ASSERT_TRUE(window->LoadInput(photo));
    EXPECT_TRUE(window->InfoLine().startsWith(QStringLiteral("画像情報 : 3000 x 2000 (24 bit, "))) << window->InfoLine().toStdString();
    EXPECT_EQ(window->Loader().Width(), 3000u);
    EXPECT_EQ(window->Loader().Height(), 2000u);
    ASSERT_TRUE(window->Loader().Picture());
    // Placed at (0, 23), 260 x 173.
    EXPECT_EQ(window->Loader().Picture()->width, 260u);
    EXPECT_EQ(window->Loader().Picture()->height, 173u);
    const QImage& canvas = window->PreviewFrame()->Canvas();
    const QColor grey(ui::kBackgroundRed, ui::kBackgroundGreen, ui::kBackgroundBlue);
    EXPECT_EQ(canvas.pixelColor(130, 10), grey);
    EXPECT_NE(canvas.pixelColor(130, 100), grey);
    EXPECT_EQ(canvas.pixelColor(130, 210), grey);
    EXPECT_TRUE(recorder_.Messages().empty());
}

// Several files dropped at once are one input: the first is previewed, and the input box and the
// information line say how many there are and their total size. One dropped file is an input as before.
TEST_F(Input, SeveralDroppedFilesAreOneInput) {
    const std::string first = Jpeg("first.jpg", 30, 20);
    const std::string second = Jpeg("second.jpg", 50, 40);
    const std::string third = Jpeg("third.jpg", 40, 40);
    auto window = MakeWindow();
    Drop(window.get(), {QString::fromStdString(first), QString::fromStdString(second), QString::fromStdString(third)});
    EXPECT_EQ(window->SourcePath(), first);
    EXPECT_EQ(window->SeveralSources(), (std::vector<std::string>{first, second, third}));
    const uint64_t total = testsupport::FileSize(first) + testsupport::FileSize(second) + testsupport::FileSize(third);
    const QString bytes = QString::fromStdString(messages::FormatByteCount(total));
    EXPECT_EQ(Text(window.get(), 1001), QStringLiteral("3 個のファイル (%1) : first.jpg, second.jpg, third.jpg").arg(bytes));
    EXPECT_EQ(window->InfoLine(), QStringLiteral("画像情報 : 3 個のファイル (合計 %1)").arg(bytes));
    EXPECT_TRUE(recorder_.Messages().empty());

    Drop(window.get(), {QString::fromStdString(second)});
    EXPECT_TRUE(window->SeveralSources().empty());
    EXPECT_EQ(Text(window.get(), 1001).toStdString(), second);
    EXPECT_TRUE(window->InfoLine().startsWith(QStringLiteral("画像情報 : 50 x 40 (24 bit, "))) << window->InfoLine().toStdString();

    Drop(window.get(), {QString::fromStdString(Path("notes.txt"))});
    ASSERT_EQ(recorder_.Texts(), std::vector<std::string>{"対応していないフォーマットです\n" + Path("notes.txt")});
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
    EXPECT_EQ(window->SourcePath(), pipeline::kClipboardSource);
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
