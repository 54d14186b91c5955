// The Qt implementations of the platform interfaces: message boxes and the clipboard used from a
// worker thread, the image decoder's depths, the preview canvas, posted messages and the folder
// browser.

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/clipboard.h"
#include "platform/folder_browser.h"
#include "platform/image_decoder.h"
#include "platform/message_box.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/preview_canvas.h"
#include "ui/qt_platform.h"
#include "ui/qt_window.h"

namespace uitest {
namespace {

QMessageBox* OpenMessageBox() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
    }
    return nullptr;
}

TEST(QtPlatform, AWorkersMessageBoxRunsOnTheGuiThreadAndBlocksTheWorker) {
    QWidget owner;
    owner.show();
    ui::PostedEventWindow window(&owner);
    std::atomic<bool> answered{false};
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
    // The box runs its own event loop on this thread: it is looked at and answered from there.
    struct Seen {
        bool gui_thread = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* parent = nullptr;
        bool worker_waiting = false;
    };
    std::optional<Seen> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = OpenMessageBox();
        if (!box || seen) return;
        seen = Seen{box->thread() == QApplication::instance()->thread(), box->windowTitle(), box->text(), box->icon(),
                    box->standardButtons(), box->parentWidget(), !answered.load()};
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    std::thread worker([&] {
        answer = ui::ShowQtMessageBox(window.Handle(), "処理を中止しました", "Tessavo",
                                      {platform::MessageIcon::Warning, platform::MessageButtons::YesNo, false});
        answered = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return answered.load(); }));
    worker.join();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->gui_thread);
    EXPECT_EQ(seen->title, "Tessavo");
    EXPECT_EQ(seen->text, "処理を中止しました");
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen->parent, &owner);
    EXPECT_TRUE(seen->worker_waiting);
    EXPECT_EQ(answer, platform::MessageAnswer::No);
}

TEST(QtPlatform, AMessageBoxOfADisabledOwnerStillTakesInput) {
    QWidget owner;
    owner.show();
    owner.setEnabled(false);
    ui::PostedEventWindow window(&owner);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = OpenMessageBox();
        if (!box) return;
        seen = box->isEnabled() && box->parentWidget() == nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ui::ShowQtMessageBox(window.Handle(), "text", "Tessavo", platform::kErrorStyle), platform::MessageAnswer::Ok);
    EXPECT_TRUE(seen);
}

TEST(QtPlatform, TheClipboardIsReadFromAWorkerThread) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(0, 0, QColor(200, 100, 50));
    QGuiApplication::clipboard()->setImage(picture);
    std::optional<platform::Bitmap> copied;
    bool offered = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        const auto clipboard = platform::CurrentClipboard();
        offered = clipboard->HasBitmap();
        if (clipboard->Open()) {
            copied = clipboard->CopyBitmap();
            clipboard->Close();
        }
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(offered);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->width, 3u);
    EXPECT_EQ(copied->height, 2u);
    EXPECT_EQ(copied->bits_per_pixel, 32);
    // The top left pixel is in the last row: blue, green, red.
    const uint8_t* top_left = copied->rows.data() + copied->RowBytes();
    EXPECT_EQ(top_left[0], 50);
    EXPECT_EQ(top_left[1], 100);
    EXPECT_EQ(top_left[2], 200);
}

TEST(QtPlatform, TheDecoderGivesTheDepthsOfColourGreyAndAlphaPictures) {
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
    for (const auto& c : cases) {
        const std::optional<platform::Bitmap> bitmap = platform::DecodeImageFile(dir / c.name);
        ASSERT_TRUE(bitmap) << c.name;
        EXPECT_EQ(bitmap->bits_per_pixel, c.bits) << c.name;
        EXPECT_EQ(bitmap->width, c.width) << c.name;
        EXPECT_EQ(bitmap->rows.size(), bitmap->RowBytes() * bitmap->height) << c.name;
        for (size_t i = 0; i < c.first_pixel.size(); ++i) {
            EXPECT_NEAR(bitmap->rows[i], c.first_pixel[i], 4) << c.name << " byte " << i;
        }
    }
    EXPECT_FALSE(platform::DecodeImageFile(dir / "missing.jpg"));
}

TEST(QtPlatform, ThePreviewCanvasKeepsWhatWasPainted) {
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

class EventCounter : public QWidget {
public:
    std::vector<int> seen;

protected:
    bool event(QEvent* event) override {
        if (event->type() >= QEvent::User) seen.push_back(event->type());
        return QWidget::event(event);
    }
};

TEST(QtPlatform, PostedMessagesArriveAsEventsUntilTheWindowIsGone) {
    EventCounter widget;
    platform::WindowHandle handle;
    {
        ui::PostedEventWindow window(&widget);
        handle = window.Handle();
        EXPECT_EQ(ui::WidgetFor(handle), &widget);
        std::thread([&] {
            platform::PostMessage(handle, engine::WM_JOB_FINISHED);
            platform::PostMessage(handle, engine::WM_STATUS_CLOSE_ACK);
        }).join();
        ASSERT_TRUE(WaitUntil([&] { return widget.seen.size() == 2; }));
        EXPECT_EQ(widget.seen, (std::vector<int>{33768, 33874}));
    }
    EXPECT_FALSE(platform::PostMessage(handle, engine::WM_JOB_FINISHED));
    EXPECT_EQ(ui::WidgetFor(handle), nullptr);
}

TEST(QtPlatform, TheFolderBrowserHasTheTitleAndOffersANewFolderOnlyWhenAsked) {
    for (bool new_folder : {false, true}) {
        QString title;
        bool read_only = false;
        bool directories = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (!dialog || !dialog->isVisible()) continue;
                title = dialog->windowTitle();
                read_only = dialog->testOption(QFileDialog::ReadOnly);
                directories = dialog->fileMode() == QFileDialog::Directory;
                dialog->reject();
            }
        });
        EXPECT_EQ(platform::BrowseFolder(platform::WindowHandle{}, "対象フォルダを選択してください", new_folder), "");
        EXPECT_EQ(title, "対象フォルダを選択してください");
        EXPECT_EQ(read_only, !new_folder);
        EXPECT_TRUE(directories);
    }
}

}  // namespace
}  // namespace uitest
