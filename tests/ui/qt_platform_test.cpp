// The Qt side of the services the core is handed: message boxes and the clipboard used from a
// worker thread, the boxes of one window, the image decoder's depths, the preview canvas and the
// folder browser.

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTreeView>
#include <QHeaderView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/file_dialogs.h"
#include "ui/preview_canvas.h"
#include "ui/qt_platform.h"

namespace uitest {
namespace {

QMessageBox* OpenMessageBox() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
    }
    return nullptr;
}

// Looks for an open message box every few milliseconds, from inside the box's own event loop,
// and hands the first one found to `act` (which must answer it); gives up after the patience.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void(QMessageBox&)> act) : act_(std::move(act)) {
        waited_.start();
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QMessageBox* box = OpenMessageBox();
            if (!box) {
                if (waited_.elapsed() > kPatienceMs) {
                    poll_.stop();
                    ADD_FAILURE() << "no message box came up";
                }
                return;
            }
            poll_.stop();
            seen_ = true;
            act_(*box);
        });
        poll_.start();
    }
    bool Seen() const { return seen_; }

private:
    std::function<void(QMessageBox&)> act_;
    QTimer poll_;
    QElapsedTimer waited_;
    bool seen_ = false;
};

// In a temporary world too: Qt's own dialogs keep their state in the configuration folder.
class QtPlatform : public UiTest {};

TEST_F(QtPlatform, AWorkersMessageBoxRunsOnTheGuiThreadAndBlocksTheWorker) {
    QWidget owner;
    owner.show();
    ui::QtMessageBoxes boxes;
    std::atomic<bool> answered{false};
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
    // The box runs its own event loop on this thread: it is looked at and answered from there.
    struct Seen {
        bool gui_thread = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QStringList button_texts;
        QWidget* parent = nullptr;
        bool worker_waiting = false;
    };
    std::optional<Seen> seen;
    BoxWatcher watcher([&](QMessageBox& box) {
        QStringList texts;
        for (QAbstractButton* button : box.buttons()) texts << button->text();
        texts.sort();
        seen = Seen{box.thread() == QApplication::instance()->thread(), box.windowTitle(), box.text(), box.icon(),
                    box.standardButtons(), texts, box.parentWidget(), !answered.load()};
        box.button(QMessageBox::No)->click();
    });
    std::thread worker([&] {
        answer = boxes.Show(&owner, {"処理を中止しました", "Tessavo",
                                     {platform::MessageIcon::Warning, platform::MessageButtons::YesNo, false}});
        answered = true;
    });
    const bool done = WaitUntil([&] { return answered.load(); });
    worker.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->gui_thread);
    EXPECT_EQ(seen->title, "Tessavo");
    EXPECT_EQ(seen->text, "処理を中止しました");
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen->button_texts, (QStringList{"いいえ(&N)", "はい(&Y)"}));
    EXPECT_EQ(seen->parent, &owner);
    EXPECT_TRUE(seen->worker_waiting);
    EXPECT_EQ(answer, platform::MessageAnswer::No);
}

// Lines that pair a label and a value with a tab have their values start at one place, however
// long each label is; a text without tabs stays plain.
TEST_F(QtPlatform, TheValuesAfterTabsLineUpInABox) {
    ui::QtMessageBoxes boxes;
    const std::string text =
        "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: /photos/a<b>.jpg\n"
        "画像ファイルサイズ\t: 12 KB\n上限サイズ\t: 100 KB";
    std::vector<qreal> colons;
    QString shown;
    BoxWatcher watcher([&](QMessageBox& box) {
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            // The label's own layout of its text: where each line's colon is drawn.
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setHtml(label->text());
            // Laid out now, so that each line has its place.
            document.setTextWidth(label->width());
            document.size();
            shown = document.toPlainText();
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                const qsizetype colon = block.text().indexOf(QLatin1Char(':'));
                if (colon < 0 || !block.layout() || block.layout()->lineCount() == 0) continue;
                const QRectF frame = document.documentLayout()->blockBoundingRect(block);
                colons.push_back(frame.left() + block.layout()->lineAt(0).cursorToX(static_cast<int>(colon)));
            }
        }
        box.button(QMessageBox::Ok)->click();
    });
    boxes.Show(nullptr, {text, "Tessavo", platform::kWarningStyle});
    ASSERT_TRUE(watcher.Seen());
    EXPECT_TRUE(shown.contains(QStringLiteral("/photos/a<b>.jpg"))) << shown.toStdString();
    ASSERT_EQ(colons.size(), 3u);
    EXPECT_NEAR(colons[1], colons[0], 0.5);
    EXPECT_NEAR(colons[2], colons[0], 0.5);
}

TEST_F(QtPlatform, AMessageBoxOfADisabledOwnerStillTakesInput) {
    QWidget owner;
    owner.show();
    owner.setEnabled(false);
    ui::QtMessageBoxes boxes;
    bool enabled_without_parent = false;
    BoxWatcher watcher([&](QMessageBox& box) {
        enabled_without_parent = box.isEnabled() && box.parentWidget() == nullptr;
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(boxes.Show(&owner, {"text", "Tessavo", platform::kErrorStyle}), platform::MessageAnswer::Ok);
    EXPECT_TRUE(watcher.Seen());
    EXPECT_TRUE(enabled_without_parent);
    EXPECT_EQ(ui::DialogParentFor(&owner), nullptr);
    owner.setEnabled(true);
    EXPECT_EQ(ui::DialogParentFor(&owner), &owner);
    EXPECT_EQ(ui::DialogParentFor(nullptr), nullptr);
}

// Records the owner of every box it is asked to show.
class OwnerRecorder : public ui::WindowMessageBoxes {
public:
    std::vector<QWidget*> owners;
    platform::MessageAnswer Show(QWidget* owner, const platform::Message& message) override {
        owners.push_back(owner);
        return platform::AffirmativeAnswer(message.style.buttons);
    }
};

TEST_F(QtPlatform, TheBoxesOfAWindowBelongToItUntilItIsGone) {
    OwnerRecorder recorded;
    auto window = std::make_unique<QWidget>();
    ui::OwnedMessageBoxes boxes(recorded, window.get());
    EXPECT_EQ(boxes.Show({"one", "Tessavo", platform::kWarningStyle}), platform::MessageAnswer::Ok);
    // From a worker the owner is looked at on the GUI thread.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        boxes.Show({"two", "Tessavo", {platform::MessageIcon::Question, platform::MessageButtons::YesNo, false}});
        done = true;
    });
    const bool answered = WaitUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(answered);
    QWidget* const address = window.get();
    window.reset();
    boxes.Show({"three", "Tessavo", platform::kErrorStyle});
    EXPECT_EQ(recorded.owners, (std::vector<QWidget*>{address, address, nullptr}));
}

TEST_F(QtPlatform, TheClipboardIsReadFromAWorkerThread) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(0, 0, QColor(200, 100, 50));
    QGuiApplication::clipboard()->setImage(picture);
    ui::QtClipboard clipboard;
    std::optional<platform::Bitmap> copied;
    bool offered = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        offered = clipboard.HasBitmap();
        if (clipboard.Open()) {
            copied = clipboard.CopyBitmap();
            clipboard.Close();
        }
        done = true;
    });
    const bool finished = WaitUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(offered);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->width, 3u);
    ASSERT_EQ(copied->height, 2u);
    EXPECT_EQ(copied->bits_per_pixel, 32);
    ASSERT_EQ(copied->rows.size(), copied->RowBytes() * 2);
    // The top left pixel is in the last row: blue, green, red.
    const uint8_t* top_left = copied->rows.data() + copied->RowBytes();
    EXPECT_EQ(top_left[0], 50);
    EXPECT_EQ(top_left[1], 100);
    EXPECT_EQ(top_left[2], 200);

    // Text alone is no picture.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    EXPECT_FALSE(clipboard.HasBitmap());
}

TEST_F(QtPlatform, TheDecoderGivesTheDepthsOfColourGreyAndAlphaPictures) {
    testsupport::TempDir dir;
    testsupport::WriteJpeg(dir / "colour.jpg", testsupport::Solid(8, 4, 250, 0, 0), {.quality = 100});
    testsupport::WriteJpeg(dir / "grey.jpg", testsupport::Solid(8, 4, 90, 90, 90), {.quality = 100, .color = testsupport::JpegColor::Grey});
    QImage alpha(5, 3, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 0, 255, 128));
    ASSERT_TRUE(alpha.save(QString::fromStdString(dir / "alpha.png")));
    // A JPEG picture whatever the name says.
    std::filesystem::copy_file(dir / "colour.jpg", dir / "colour.png");

    const struct {
        const char* name;
        int bits;
        uint32_t width;
        std::vector<uint8_t> first_pixel;  // of the bottom row
    } cases[] = {
        {"colour.jpg", 24, 8, {0, 0, 250}},
        {"colour.png", 24, 8, {0, 0, 250}},
        {"grey.jpg", 8, 8, {90}},
        {"alpha.png", 32, 5, {255, 0, 0, 128}},
    };
    ui::QtImageFileDecoder decoder;
    for (const auto& c : cases) {
        const std::optional<platform::Bitmap> bitmap = decoder.Decode(dir / c.name);
        ASSERT_TRUE(bitmap) << c.name;
        EXPECT_EQ(bitmap->bits_per_pixel, c.bits) << c.name;
        EXPECT_EQ(bitmap->width, c.width) << c.name;
        ASSERT_EQ(bitmap->rows.size(), bitmap->RowBytes() * bitmap->height) << c.name;
        ASSERT_GE(bitmap->rows.size(), c.first_pixel.size()) << c.name;
        for (size_t i = 0; i < c.first_pixel.size(); ++i) {
            EXPECT_NEAR(bitmap->rows[i], c.first_pixel[i], 4) << c.name << " byte " << i;
        }
    }
    EXPECT_FALSE(decoder.Decode(dir / "missing.jpg"));
}

// For the preview a large picture is decoded no larger than it is shown, in the orientation it
// is shown in, and its own size is told beside it; a small one is never enlarged.
TEST_F(QtPlatform, TheDecoderReducesAPictureToTheSizeItIsShownAt) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        uint32_t width, height;  // as stored
        int orientation;         // 0: no Exif segment
        bool grey;
        uint32_t own_width, own_height;
        uint32_t shown_width, shown_height;
    } cases[] = {
        {"large.jpg", 800, 600, 0, false, 800, 600, 200, 150},
        {"turned.jpg", 800, 600, 6, false, 600, 800, 150, 200},
        {"grey.jpg", 640, 480, 0, true, 640, 480, 160, 120},
        {"small.jpg", 40, 30, 0, false, 40, 30, 40, 30},
    };
    ui::QtImageFileDecoder decoder;
    for (const auto& c : cases) {
        testsupport::JpegOptions options{.quality = 90};
        if (c.grey) options.color = testsupport::JpegColor::Grey;
        if (c.orientation != 0) options.leading_segments = {testsupport::ExifOrientationSegment(c.orientation)};
        testsupport::WriteFile(dir / c.name, testsupport::EncodeJpeg(testsupport::PhotoLike(c.width, c.height, 4), options));
        std::vector<platform::ImageFileDecoder::Size> asked;
        const auto shown = decoder.DecodeToShow(dir / c.name, [&](platform::ImageFileDecoder::Size own) {
            asked.push_back(own);
            // A quarter of each side, at most; what is already small stays as it is.
            return own.width > 100 ? platform::ImageFileDecoder::Size{own.width / 4, own.height / 4}
                                   : platform::ImageFileDecoder::Size{own.width * 2, own.height * 2};
        });
        ASSERT_TRUE(shown) << c.name;
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].width, c.own_width) << c.name;
        EXPECT_EQ(asked[0].height, c.own_height) << c.name;
        EXPECT_EQ(shown->own.width, c.own_width) << c.name;
        EXPECT_EQ(shown->own.height, c.own_height) << c.name;
        EXPECT_EQ(shown->bitmap.width, c.shown_width) << c.name;
        EXPECT_EQ(shown->bitmap.height, c.shown_height) << c.name;
        EXPECT_EQ(shown->bitmap.bits_per_pixel, c.grey ? 8 : 24) << c.name;
        EXPECT_EQ(shown->bitmap.rows.size(), shown->bitmap.RowBytes() * shown->bitmap.height) << c.name;
    }
    EXPECT_FALSE(decoder.DecodeToShow(dir / "missing.jpg", [](platform::ImageFileDecoder::Size own) { return own; }));
}

TEST_F(QtPlatform, ThePreviewCanvasKeepsWhatWasPainted) {
    ui::PreviewCanvas canvas;
    EXPECT_EQ(canvas.Canvas().size(), QSize(260, 220));
    EXPECT_EQ(canvas.Canvas().pixelColor(0, 0).alpha(), 0);
    platform::Bitmap red{1, 1, 24, {0, 0, 255, 0}};
    platform::Bitmap green{1, 1, 24, {0, 255, 0, 0}};
    ASSERT_TRUE(canvas.StretchDraw(red, {0, 0, 1, 1}, {0, 0, 100, 100}, false));
    ASSERT_TRUE(canvas.StretchDraw(green, {0, 0, 1, 1}, {200, 150, 100, 100}, false));
    EXPECT_EQ(canvas.Canvas().pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(canvas.Canvas().pixelColor(230, 200), QColor(0, 255, 0));
    EXPECT_EQ(canvas.Canvas().pixelColor(150, 50).alpha(), 0);
    // Half-transparent blue over the red: blended.
    platform::Bitmap blue{1, 1, 32, {255, 0, 0, 128}};
    ASSERT_TRUE(canvas.StretchDraw(blue, {0, 0, 1, 1}, {0, 0, 10, 10}, true));
    const QColor mixed = canvas.Canvas().pixelColor(5, 5);
    EXPECT_NEAR(mixed.red(), 127, 2);
    EXPECT_NEAR(mixed.blue(), 128, 2);
    // A depth the canvas cannot draw.
    platform::Bitmap mono{8, 1, 1, {0, 0, 0, 0}};
    EXPECT_FALSE(canvas.StretchDraw(mono, {0, 0, 8, 1}, {0, 0, 8, 1}, false));
}

// What a standard dialog looked like when it came up; it is cancelled at once.
struct SeenDialog {
    bool seen = false;
    QString title;
    QString folder;
    bool read_only = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
};

// Runs `ask` (which opens one of Qt's file dialogs and waits for it), looks at the dialog as soon
// as it is up and cancels it; the answer must then be empty.
SeenDialog SeeAndCancel(const std::function<std::string()>& ask) {
    SeenDialog seen;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            seen.seen = true;
            poll.stop();
            seen.title = dialog->windowTitle();
            seen.folder = dialog->directory().absolutePath();
            seen.read_only = dialog->testOption(QFileDialog::ReadOnly);
            seen.mode = dialog->fileMode();
            seen.accept = dialog->acceptMode();
            dialog->reject();
            return;
        }
        if (waited.elapsed() > kPatienceMs) {
            poll.stop();
            ADD_FAILURE() << "no file dialog came up";
            for (QWidget* top : QApplication::topLevelWidgets()) top->close();
        }
    });
    poll.start();
    EXPECT_EQ(ask(), "");
    return seen;
}

// In the detail view of the open dialog, the size, type and date columns are as wide as what they
// show at the dialog font: "727 KiB" is not cut.
TEST_F(QtPlatform, TheOpenDialogsDetailColumnsShowTheirWholeTexts) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "photo.jpg", std::vector<uint8_t>(744448, 0));
    const ui::FileDialogs dialogs = ui::FileDialogs::Standard();
    std::vector<std::pair<int, int>> widths;  // each column's width and the width its texts need
    int ticks_with_rows = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            dialog->setViewMode(QFileDialog::Detail);
            auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            // The folder is listed in the background; the columns follow a moment later.
            if (!details || details->model()->rowCount(details->rootIndex()) < 1 || ++ticks_with_rows < 5) return;
            QHeaderView* header = details->header();
            for (int column = 1; column < header->count(); ++column) {
                if (!header->isSectionHidden(column)) {
                    widths.emplace_back(header->sectionSize(column),
                                        static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column));
                }
            }
            poll.stop();
            dialog->reject();
            return;
        }
        if (waited.elapsed() > kPatienceMs) {
            poll.stop();
            ADD_FAILURE() << "no file dialog with the file came up";
            for (QWidget* top : QApplication::topLevelWidgets()) top->close();
        }
    });
    poll.start();
    EXPECT_EQ(dialogs.open_file(nullptr, "画像ファイル (*.jpg)|*.jpg|", dir.Path()), "");
    ASSERT_EQ(widths.size(), 3u);
    for (const auto& [width, needed] : widths) EXPECT_GE(width, needed);
}

TEST_F(QtPlatform, TheFolderBrowserHasTheTitleAndOffersANewFolderOnlyWhenAsked) {
    const ui::FileDialogs dialogs = ui::FileDialogs::Standard();
    ASSERT_TRUE(dialogs.browse_folder);
    const std::string start = Path("photos");
    std::filesystem::create_directories(start);
    for (bool new_folder : {false, true}) {
        const SeenDialog seen = SeeAndCancel([&] { return dialogs.browse_folder(nullptr, new_folder, start); });
        EXPECT_TRUE(seen.seen);
        EXPECT_EQ(seen.title, "対象フォルダを選択してください");
        EXPECT_EQ(seen.read_only, !new_folder);
        EXPECT_EQ(seen.mode, QFileDialog::Directory);
        EXPECT_EQ(seen.folder.toStdString(), start);
    }
}

TEST_F(QtPlatform, TheFileDialogsStartInTheFolderTheyAreGivenOrAtHome) {
    const std::string home = Path("home");
    const std::string photos = Path("photos");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(photos);
    const ScopedVariable home_variable("HOME", home);
    const ui::FileDialogs dialogs = ui::FileDialogs::Standard();
    ASSERT_TRUE(dialogs.open_file);
    ASSERT_TRUE(dialogs.save_file);
    ASSERT_TRUE(dialogs.browse_folder);
    const ui::FileFilter filter = "Jpegファイル (*.jpg)|*.jpg|";
    const struct {
        const char* name;
        ui::FileDialogs::Ask ask;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
    } kinds[] = {
        {"open", dialogs.open_file, QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
        {"save", dialogs.save_file, QFileDialog::AcceptSave, QFileDialog::AnyFile},
        {"folder", [&](QWidget* parent, const ui::FileFilter&, const std::string& folder) {
             return dialogs.browse_folder(parent, true, folder);
         }, QFileDialog::AcceptOpen, QFileDialog::Directory},
    };
    for (const auto& kind : kinds) {
        for (const std::string& start : {photos, std::string()}) {
            SCOPED_TRACE(std::string(kind.name) + " from " + (start.empty() ? "nothing" : start));
            const SeenDialog seen = SeeAndCancel([&] { return kind.ask(nullptr, filter, start); });
            EXPECT_TRUE(seen.seen);
            EXPECT_EQ(seen.accept, kind.accept);
            EXPECT_EQ(seen.mode, kind.mode);
            // No folder given: the user's home, never the current directory.
            EXPECT_EQ(seen.folder.toStdString(), start.empty() ? home : start);
        }
    }
}

}  // namespace
}  // namespace uitest
