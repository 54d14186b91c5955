// The main window's controls: template positions and tab order, lists, enable rules, tips and the
// About box.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "tests/ui/ui_fixture.h"
#include "ui/about_dialog.h"
#include "ui/status_dialog.h"
#include "ui/tooltips.h"

namespace uitest {
namespace {

// Tests the main window's controls and the status dialog against fixed tables of ids, dialog-unit
// rectangles, list items, enable rules, tip texts and dialog texts. Each Placement pairs a control
// id with its template rectangle, and ui::DialogUnits built from the dialog's own font turns those
// units into pixels, so the expectations follow whatever font the dialog uses. Tests that depend
// on settings call WriteSettings before MakeWindow, and then expect the new window to show those
// values. The About tests create an AboutWatcher before the F1 key or the action opens the box,
// because the watcher's timer must already be running to find and close the box from inside the
// box's own event loop.
struct Placement {
    int id;
    ui::DialogRect rect;
};

// Template 102, in tab order.
const Placement kTemplate[] = {
    {1001, {10, 20, 206, 14}}, {1002, {222, 18, 50, 14}},  {1003, {277, 18, 50, 14}},  {1004, {10, 50, 206, 14}},
    {1005, {222, 48, 50, 14}}, {1010, {277, 48, 46, 10}},  {1015, {12, 78, 150, 150}}, {1007, {241, 84, 78, 57}},
    {1006, {241, 102, 37, 14}}, {1008, {282, 102, 36, 55}}, {1024, {186, 122, 82, 10}}, {1023, {289, 120, 19, 14}},
    {1009, {186, 138, 136, 10}}, {1011, {186, 150, 136, 18}}, {1012, {186, 170, 136, 10}}, {1030, {270, 181, 50, 14}},
    {1014, {174, 204, 156, 22}},
};

// Adds nothing to UiTest and only groups these tests under one name.
class Controls : public UiTest {};

TEST_F(Controls, SitAtTheTemplatePositionsInTabOrderAndShowTheirWholeText) {
    auto window = MakeWindow();
    const ui::DialogUnits units(window->font());
    // The window's size is the template's 342×255 units, mapped with the same font-based
    // conversion as every control rectangle below.
    EXPECT_EQ(window->size(), units.MapSize(342, 255));
    std::vector<int> expected_tab_order;
    for (const Placement& control : kTemplate) {
        QWidget* widget = Control(window.get(), control.id);
        ASSERT_NE(widget, nullptr);
        const QRect expected = units.Map(control.rect);
        const QRect actual = widget->geometry();
        EXPECT_EQ(actual.topLeft(), expected.topLeft()) << control.id;
        // A drop-down list's template height includes its open list.
        EXPECT_EQ(actual.height(), qobject_cast<QComboBox*>(widget) ? units.Y(14) : expected.height()) << control.id;
        // A text may take free room to its right, never less than its place.
        EXPECT_GE(actual.width(), expected.width()) << control.id;
        // Controls without Tab focus, such as labels, drop out here, so the expected order is
        // kTemplate's order with only focusable ids left.
        if (widget->focusPolicy() & Qt::TabFocus) expected_tab_order.push_back(control.id);
    }
    // Every text fits its control, and no control overlaps another (group boxes hold theirs).
    const QList<QWidget*> children = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children of the window are checked, and each unordered pair is checked twice,
    // once from each side.
    for (QWidget* widget : children) {
        // ... at the dialog font: none is squeezed into a smaller one.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
            EXPECT_EQ(button->font(), window->font()) << button->text().toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            EXPECT_EQ(label->font(), window->font()) << label->text().toStdString();
        }
        for (QWidget* other : children) {
            // A pair is skipped when either side is a group box, because a group box's frame is
            // meant to enclose the controls placed over it.
            if (other == widget || qobject_cast<QGroupBox*>(widget) || qobject_cast<QGroupBox*>(other)) continue;
            EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                << widget->objectName().toStdString() << " / " << other->objectName().toStdString();
        }
    }
    std::vector<int> tab_order;
    QWidget* first = Control(window.get(), 1001);
    // Goes once round the focus chain from control 1001 until it returns to 1001, keeping only
    // focusable widgets that have a control id. The result can then be compared with the template
    // order.
    for (QWidget* widget = first;;) {
        if ((widget->focusPolicy() & Qt::TabFocus) && ui::ControlId(widget) != ui::DialogBuilder::kNoId) {
            tab_order.push_back(ui::ControlId(widget));
        }
        widget = widget->nextInFocusChain();
        if (widget == first) break;
    }
    EXPECT_EQ(tab_order, expected_tab_order);
    // The start button 1014 must be the window's default button and carry its Japanese caption.
    auto* start = Control<QPushButton>(window.get(), 1014);
    EXPECT_TRUE(start->isDefault());
    EXPECT_EQ(start->text(), "処理開始");
    EXPECT_EQ(window->windowTitle(), "Tessavo");
}

TEST_F(Controls, DropDownListsHoldTheirItemsInOrder) {
    // CompMode=3 and MaxSizeUnit=2 are written before the window is built, so the selections 3 and
    // 2 in the table come from these settings.
    WriteSettings("[Option]\nCompMode=3\nMaxSizeUnit=2\n");
    auto window = MakeWindow();
    const struct {
        int id;
        QStringList items;
        int selected;
    } lists[] = {
        {1007, {"標準", "標準 (プログレッシブ)", "最適化", "最適化 (プログレッシブ)"}, 3},
        {1008, {"Byte", "KB", "MB", "GB"}, 2},
    };
    for (const auto& list : lists) {
        auto* box = Control<QComboBox>(window.get(), list.id);
        QStringList items;
        // Items are read back by index, so both the texts and their order must match the table.
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        EXPECT_EQ(items, list.items);
        EXPECT_EQ(box->currentIndex(), list.selected);
    }
}

TEST_F(Controls, OverwriteAndLowestQualityEnableTheirBoxes) {
    auto window = MakeWindow();
    window->show();
    auto* overwrite = Control<QCheckBox>(window.get(), 1010);
    auto* lowest = Control<QCheckBox>(window.get(), 1024);
    QWidget* save = Control(window.get(), 1005);
    QWidget* output = Control(window.get(), 1004);
    QWidget* quality = Control(window.get(), 1023);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(output->isEnabled());
    // Before any click, with overwrite and lowest quality both unchecked, the output name 1004 and
    // its button 1005 are enabled and the quality box 1023 is disabled.
    EXPECT_FALSE(quality->isEnabled());

    // Each check box is clicked twice so that both directions of its rule are tested. While
    // overwrite is checked, 1004 and 1005 are disabled.
    QTest::mouseClick(overwrite, Qt::LeftButton);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(output->isEnabled());
    QTest::mouseClick(overwrite, Qt::LeftButton);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(output->isEnabled());

    QTest::mouseClick(lowest, Qt::LeftButton);
    EXPECT_TRUE(quality->isEnabled());
    QTest::mouseClick(lowest, Qt::LeftButton);
    EXPECT_FALSE(quality->isEnabled());
    // Toggling these boxes must record no message at all.
    EXPECT_TRUE(recorder_.Messages().empty());
}

// Lists the controls that carry a tip when ToolTip=1, with the exact text each must have. 1002 and
// 1005 share one text.
const std::pair<int, const char*> kTips[] = {
    {1002, "Shiftキーを押しながらクリックするとフォルダ選択ができます"},
    {1005, "Shiftキーを押しながらクリックするとフォルダ選択ができます"},
    {1003, "クリップボードにある画像を取り込みます"},
    {1010, "元のJpegファイルあるいはフォルダに上書したい場合にチェックします"},
    {1007, "標準 : 標準的な圧縮\n標準 (プログレッシブ) : 標準的なプログレッシブ圧縮\n最適化 : ハフマンテーブルを最適化して圧縮\n"
           "最適化 (プログレッシブ) : ハフマンテーブルを最適化してプログレッシブ圧縮"},
    {1030, "高度な設定ダイアログを開きます\n通常は変更不要です"},
    {1006, "このサイズ以下になる一番高品質な圧縮率でJpegファイルを生成します"},
    {1024, "ファイルサイズ以上でもこの品質以下にしたくない場合に設定します"},
    {1009, "必ずグレースケールでJpegファイルを出力します"},
    {1011, "フォルダ階層を全て辿って処理を行います"},
    {1012, "出力JpegファイルにExif情報を引き継ぎます\n特にデジカメ写真を処理する場合に有用です"},
    {1014, "処理を開始します"},
};

TEST_F(Controls, TipsFollowTheToolTipSetting) {
    // Runs once with ToolTip=1 and once with ToolTip=0, building a fresh window after each write.
    // With 0, every listed control must have an empty tip.
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(setting);
        WriteSettings(std::string("[Option]\nToolTip=") + setting + "\n");
        auto window = MakeWindow();
        const bool on = std::string(setting) == "1";
        for (const auto& [id, text] : kTips) {
            EXPECT_EQ(Control(window.get(), id)->toolTip().toStdString(), on ? text : "") << id;
        }
        // These four controls have no tip under either setting.
        for (int id : {1001, 1004, 1023, 1008}) EXPECT_TRUE(Control(window.get(), id)->toolTip().isEmpty()) << id;
    }
}

TEST_F(Controls, ATipIsShownInLinesOfAtMost400Pixels) {
    auto window = MakeWindow();
    window->show();
    // The window's own showing and activation are over first: a tip goes away at the next
    // activation or focus change.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kPatienceMs));
    QWidget* modes = Control(window.get(), 1007);
    // A ToolTip help event at point (5, 5) inside the mode list, with the matching global
    // position, is sent directly, so the tip is asked for without waiting for the mouse to rest.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), modes->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(modes, &help);
    // Shown at once, and read before the event loop turns again.
    ASSERT_TRUE(QToolTip::isVisible());
    const QString shown = QToolTip::text();
    const QFontMetrics metrics(QToolTip::font());
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // The mode tip has four source lines, so at least four lines must be shown.
    EXPECT_GE(lines.size(), 4);
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), ui::kTipMaxWidth) << line.toStdString();
    QString joined = shown;
    QString original = modes->toolTip();
    // Wrapping may only add line breaks and may move or drop spaces, so the shown text equals the
    // control's tip once newlines and spaces are removed. Both sides are copies because remove()
    // changes its string in place.
    EXPECT_EQ(joined.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), original.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));

    // A line longer than the limit is broken between characters, Japanese included.
    const QString long_line = QString::fromUtf8("ファイルサイズ以上でもこの品質以下にしたくない場合に設定します").repeated(2) + "\n短い行";
    // The sentence repeated twice must break into at least two lines, and the short line after the
    // newline must stay whole as the last line.
    const QStringList wrapped = ui::WrapTipText(long_line, QToolTip::font()).split(QLatin1Char('\n'));
    EXPECT_GT(wrapped.size(), 2);
    EXPECT_EQ(wrapped.constLast(), QString::fromUtf8("短い行"));
    for (const QString& line : wrapped) EXPECT_LE(metrics.horizontalAdvance(line), ui::kTipMaxWidth) << line.toStdString();
    // Joining the lines with nothing must give back the input without its newline, so no character
    // is lost or added by wrapping.
    EXPECT_EQ(wrapped.join(QString()), QString(long_line).remove(QLatin1Char('\n')));
    // Hides the tip so that it does not stay up after this test ends.
    QToolTip::hideText();
}

// Closes the About box once it is open, and says what it showed. It looks for the box every few
// milliseconds from inside the box's own event loop; should none come up, the test fails and the
// open windows are closed so that nothing waits for ever.
class AboutWatcher {
public:
    QString title;
    QStringList texts;
    bool ok_is_default = false;
    // seen is set only once a visible About box is found, and title, texts and ok_is_default are
    // filled in at that same moment.
    bool seen = false;

    // Starts the 5 ms poll and the wait clock at once, so the watcher must exist before whatever
    // opens the box.
    AboutWatcher() {
        waited_.start();
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
        poll_.start();
    }

private:
    // Scans the top-level widgets for a visible ui::AboutDialog. It records that dialog's title
    // and label texts, then closes it and stops polling after the first one found.
    void Look() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* about = qobject_cast<ui::AboutDialog*>(top);
            if (!about || !about->isVisible()) continue;
            poll_.stop();
            seen = true;
            title = about->windowTitle();
            for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
            // Finds the OK button by control id 1. ok_is_default is true only if the button
            // exists, is the default and reads "OK".
            auto* ok = ui::FindControl<QPushButton>(about, 1);
            ok_is_default = ok && ok->isDefault() && ok->text() == "OK";
            if (ok) QTest::mouseClick(ok, Qt::LeftButton);
            // If there was no OK button or the click left the box open, reject() ends the box's
            // event loop so the test can go on.
            if (about->isVisible()) about->reject();
            return;
        }
        // After kPatienceMs with no box in sight, polling stops and the test is marked failed.
        if (waited_.elapsed() > kPatienceMs) {
            poll_.stop();
            ADD_FAILURE() << "the About box did not come up";
        }
    }

    // Drives Look() every 5 ms, and waited_ measures the time since the watcher was made.
    QTimer poll_;
    QElapsedTimer waited_;
};

TEST_F(Controls, F1BeepsAndOpensTheAboutBox) {
    auto window = MakeWindow();
    window->show();
    AboutWatcher watcher;
    // F1 is pressed on control 1006. The watcher closes the box from inside the box's event loop,
    // so its fields are already filled when the key click returns.
    QTest::keyClick(Control(window.get(), 1006), Qt::Key_F1);
    EXPECT_TRUE(watcher.seen);
    // F1 must record exactly one beep.
    EXPECT_EQ(recorder_.BeepCount(), 1);
    EXPECT_EQ(watcher.title, "バージョン情報");
    EXPECT_TRUE(watcher.texts.contains("Tessavo Version 2.32 (Unicode)"));
    EXPECT_TRUE(watcher.ok_is_default);
}

TEST_F(Controls, TheWindowMenuOffersTheAboutBox) {
    auto window = MakeWindow();
    window->show();
    QAction* about = window->AboutAction();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "バージョン情報 (&A)");
    // With ActionsContextMenu, the window's own actions form its right-click menu, so the About
    // action must be among them.
    EXPECT_TRUE(window->actions().contains(about));
    EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);
    AboutWatcher watcher;
    // trigger() opens the box through the same watcher path as F1, but no beep count is checked
    // here.
    about->trigger();
    EXPECT_TRUE(watcher.seen);
    EXPECT_EQ(watcher.title, "バージョン情報");
    EXPECT_TRUE(watcher.texts.contains("Tessavo Version 2.32 (Unicode)"));
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(Controls, TheStatusDialogSitsAtItsTemplatePositionsAndShowsThreeDigits) {
    // The two callbacks return an empty RunProgress and false, which is enough to build the
    // dialog.
    ui::StatusDialog status([] { return pipeline::RunProgress{}; }, [] { return false; });
    const ui::DialogUnits units(status.font());
    EXPECT_EQ(status.size(), units.MapSize(282, 165));
    EXPECT_EQ(status.windowTitle(), "処理中...");
    const Placement placements[] = {{1, {216, 144, 50, 14}},    {1019, {18, 24, 241, 12}}, {1022, {18, 36, 168, 12}},
                                    {1025, {192, 36, 72, 12}},  {1020, {18, 96, 241, 12}}, {1017, {18, 108, 168, 12}},
                                    {1026, {192, 108, 72, 12}}, {1018, {228, 120, 14, 12}}};
    for (const Placement& control : placements) {
        // Unlike the main window, each control here must match its mapped rectangle exactly, size
        // included.
        EXPECT_EQ(Control(&status, control.id)->geometry(), units.Map(control.rect)) << control.id;
    }
    auto* quality = Control<QLineEdit>(&status, 1018);
    EXPECT_TRUE(quality->isReadOnly());
    // Checks that the text "100" plus 6 pixels of room fits inside the read-only quality box, so a
    // three-digit quality is not cut off.
    EXPECT_LE(QFontMetrics(quality->font()).horizontalAdvance(QStringLiteral("100")), quality->width() - 6);
    auto* auto_close = Control<QCheckBox>(&status, 1021);
    EXPECT_LE(auto_close->sizeHint().width(), auto_close->width());
    EXPECT_EQ(auto_close->text(), "次回から処理が終了したら自動的にこのウインドウを閉じる");
    EXPECT_EQ(Control<QPushButton>(&status, 1)->text(), "中止");
    EXPECT_TRUE(Control<QPushButton>(&status, 1)->isDefault());
}

TEST_F(Controls, TheStatusDialogTellsTheSizesOfAShrunkPictureUntilTheNextOne) {
    pipeline::RunProgress progress;
    progress.full_quality_bytes = 10000;
    // progress is captured by reference, so each change to shrunk_from and shrunk_to in the loop
    // is read at the next UpdateStatusReadouts().
    ui::StatusDialog status([&progress] { return progress; }, [] { return false; });
    status.show();
    auto* shrunk = Control<QLabel>(&status, ui::StatusDialog::kShrunkId);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_FALSE(shrunk->isVisible());
    // Its place: the output group's free room under the bar, left of the quality, clear of every
    // other control.
    const ui::DialogUnits units(status.font());
    // Checks that the label sits at 18,121 with a size of 168×8 dialog units, under the bar and
    // left of the quality box.
    EXPECT_EQ(shrunk->geometry(), units.Map({18, 121, 168, 8}));
    for (const QWidget* other : status.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == shrunk || qobject_cast<const QGroupBox*>(other)) continue;
        EXPECT_FALSE(other->geometry().intersects(shrunk->geometry())) << other->objectName().toStdString();
    }

    // An empty from and to pair must hide the label and clear its text. A pair of sizes shows a
    // line such as "縮小 2560×1600 → 1381×863".
    const struct {
        pipeline::PictureSize from;
        pipeline::PictureSize to;
        const char* shown;  // none when hidden
    } steps[] = {
        {{}, {}, nullptr},
        {{2560, 1600}, {1381, 863}, "縮小 2560×1600 → 1381×863"},
        // The next picture, before it is known to need shrinking.
        {{}, {}, nullptr},
        {{16384, 12}, {9000, 7}, "縮小 16384×12 → 9000×7"},
    };
    for (const auto& step : steps) {
        progress.shrunk_from = step.from;
        progress.shrunk_to = step.to;
        status.UpdateStatusReadouts();
        EXPECT_EQ(shrunk->isVisible(), step.shown != nullptr) << (step.shown ? step.shown : "hidden");
        EXPECT_EQ(shrunk->text(), QString::fromUtf8(step.shown ? step.shown : ""));
        if (step.shown) {
            // Whenever the label is shown, its whole text must fit its width; the widest case here
            // is 16384×12 → 9000×7.
            EXPECT_LE(shrunk->sizeHint().width(), shrunk->width()) << step.shown;
        }
    }
}

}  // namespace
}  // namespace uitest
