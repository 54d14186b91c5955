// Every window in both languages: each label, button and check box shows its whole text at the
// dialog font (English windows grow where a text needs it), no two controls overlap, and an
// English window shows not one Japanese character, in its texts, lists, headers, tips or title.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "tests/ui/advanced_dialogs_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/about_dialog.h"
#include "ui/advanced_settings_dialog.h"
#include "ui/multiline_check_box.h"
#include "ui/plugin_list_dialog.h"
#include "ui/status_dialog.h"
#include "ui/translations.h"

namespace uitest {
namespace {

// Any single character inside one of the pattern's three code point ranges is enough for a true
// result; an empty text gives false, and the pattern is compiled once and kept for every later
// call.
bool HasJapanese(const QString& text) {
    static const QRegularExpression kJapanese(
        QStringLiteral("[\\x{3000}-\\x{30FF}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return kJapanese.match(text).hasMatch();
}

// Every text a person can read in `window`: its title, its controls' texts, list items, column
// headers and tips.
QStringList TextsOf(const QWidget& window) {
    // The title comes first, then every widget at any depth adds its tool tip even when that is
    // empty, so the list holds empty strings that HasJapanese simply passes.
    QStringList texts{window.windowTitle()};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        texts << widget->toolTip();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) texts << button->text();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(widget)) texts << group->title();
        if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
            // Every item of a drop-down list is taken, not only the one showing, so an English
            // list cannot hide a Japanese entry further down.
            for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        }
        if (const auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
            for (int i = 0; i < tree->columnCount(); ++i) texts << tree->headerItem()->text(i);
        }
    }
    return texts;
}

// What does not fit or overlaps in `window`, one line each; empty when all is well.
std::string Faults(const QWidget& window, bool lists_too) {
    std::string faults;
    // Each fault is one line made of the widget's object name, its text in quotes and what is
    // wrong, for example `okButton "OK": wider than its control`.
    const auto fault = [&](const QWidget* widget, const QString& text, const char* what) {
        faults += widget->objectName().toStdString() + " \"" + text.toStdString() + "\": " + what + "\n";
    };
    // Only the window's direct children are judged, and the overlap check below compares each of
    // them with the others from this same list.
    const QList<QWidget*> controls = window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* widget : controls) {
        // Controls hidden relative to the window are skipped, so one that is not shown in a given
        // state never counts as too narrow.
        if (!widget->isVisibleTo(&window)) continue;
        // This check comes first: when it matches, the button branch below is skipped and the box
        // is judged by its wrapped lines instead of a one-line size hint.
        if (const auto* box = dynamic_cast<const ui::MultilineCheckBox*>(widget)) {
            // Its text wraps: every line must be there in its height.
            const int lines = int(box->WrappedText().count(QLatin1Char('\n'))) + 1;
            if (lines * QFontMetrics(box->font()).height() > box->height()) {
                fault(box, box->text(), "its lines do not fit");
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->sizeHint().width() > button->width()) fault(button, button->text(), "wider than its control");
            // Any font that differs from the window's counts as a fault, whichever way it differs.
            if (button->font() != window.font()) fault(button, button->text(), "in a smaller font");
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // A wrapping label must fit its whole height at its present width; a single-line label
            // must fit its preferred width.
            if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                  : label->sizeHint().width() > label->width()) {
                fault(label, label->text(), "does not fit");
            }
            if (label->font() != window.font()) fault(label, label->text(), "in a smaller font");
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            // The title's width plus 16 pixels must fit: a 100-pixel title needs a box at least
            // 116 pixels wide.
            if (QFontMetrics(group->font()).horizontalAdvance(group->title()) + 16 > group->width()) {
                fault(group, group->title(), "title wider than its box");
            }
        } else if (const auto* list = qobject_cast<const QComboBox*>(widget); list && lists_too) {
            if (list->sizeHint().width() > list->width()) fault(list, list->currentText(), "items wider than the list");
        }
        // What shows a text is clear of every other control (group boxes hold theirs).
        const bool shows_text = qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget) ||
                                qobject_cast<const QComboBox*>(widget);
        // Each pair is visited from both sides, so two overlapping controls that both show text
        // give two lines.
        for (const QWidget* other : controls) {
            if (!shows_text || other == widget || qobject_cast<const QGroupBox*>(other)) continue;
            // A pixel's rounding of two template rectangles that touch is no overlap.
            const QRect common = widget->geometry().intersected(other->geometry());
            // An intersection one pixel wide or high is let through, as when two rectangles share
            // a single column of pixels.
            if (!other->isVisibleTo(&window) || common.width() <= 1 || common.height() <= 1) continue;
            fault(widget, other->objectName(), "overlaps");
        }
        // The geometry is in the window's coordinates, so the control must lie wholly inside the
        // window's own rectangle.
        if (!window.rect().contains(widget->geometry())) fault(widget, widget->objectName(), "outside the window");
    }
    return faults;
}

class Languages : public UiTest {
protected:
    // The windows of the program, each built as the program builds it.
    std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> Windows() {
        // Each factory builds a fresh window when it is called, so the language in use at that
        // moment is the one the window shows; the order of the list is what the third test uses to
        // pair windows.
        return {
            {"main window", [this] { return std::unique_ptr<QWidget>(MakeWindow()); }},
            {"advanced settings",
             [this] {
                 return std::unique_ptr<QWidget>(new ui::AdvancedSettingsDialog(
                     advtest::StartUpSettings(), engine::DefaultOptionSettings(), nullptr, boxes_));
             }},
            {"plug-in list", [] { return std::unique_ptr<QWidget>(new ui::PluginListDialog(nullptr)); }},
            {"about", [] { return std::unique_ptr<QWidget>(new ui::AboutDialog); }},
            {"status",
             [] {
                 return std::unique_ptr<QWidget>(
                     new ui::StatusDialog([] { return pipeline::RunProgress{}; }, [] { return false; }));
             }},
            {"status with its list",
             [] {
                 return std::unique_ptr<QWidget>(new ui::StatusDialog([] { return pipeline::RunProgress{}; },
                                                                      [] { return false; }, true, "/photos"));
             }},
            {"status of a set under one budget",
             [] {
                 // A set whose total is known, at its longest: sizes of ten digits, quality 100,
                 // twelve hundred pictures.
                 pipeline::RunProgress progress;
                 progress.target_bytes = 4'294'967'296;
                 progress.set = true;
                 progress.set_pictures = 1200;
                 progress.set_input_bytes = 9'876'543'210;
                 progress.set_quality = 100;
                 progress.set_total_bytes = 4'294'000'000;
                 auto status = std::make_unique<ui::StatusDialog>([progress] { return progress; },
                                                                  [] { return false; }, true, "/photos");
                 // The readouts are filled before the dialog is handed back, so the checks see the
                 // longest texts rather than the empty start state.
                 status->UpdateStatusReadouts();
                 return std::unique_ptr<QWidget>(std::move(status));
             }},
        };
    }
};

TEST_F(Languages, EveryWindowShowsItsWholeTextsInBothLanguages) {
    for (const QString& code : {QStringLiteral("ja"), QStringLiteral("en")}) {
        const auto language = translations::Language::Load(code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        ASSERT_NE(language, nullptr);
        // The guard holds for the whole loop body, so every window made in it, and checked in it,
        // uses this language.
        const ui::LanguageInUse in_use(*language);
        for (const auto& [name, make] : Windows()) {
            const std::unique_ptr<QWidget> window = make();
            // Japanese drop-down lists keep the template's widths, as the original's do.
            EXPECT_EQ(Faults(*window, code == QLatin1String("en")), "") << code.toStdString() << ", " << name;
        }
    }
}

TEST_F(Languages, EnglishWindowsShowNoJapaneseCharacter) {
    const auto english =
        translations::Language::Load(QStringLiteral("en"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    ASSERT_NE(english, nullptr);
    const ui::LanguageInUse in_use(*english);
    for (const auto& [name, make] : Windows()) {
        const std::unique_ptr<QWidget> window = make();
        for (const QString& text : TextsOf(*window)) {
            EXPECT_FALSE(HasJapanese(text)) << name << ": " << text.toStdString();
        }
    }
}

// The Japanese windows are the template's: English ones only ever grow, never move a control left
// or up, and keep every control's height.
TEST_F(Languages, EnglishWindowsKeepTheArrangementAndOnlyGrow) {
    std::vector<std::unique_ptr<QWidget>> japanese, english;
    // These windows are built with no language in use, which this test treats as the Japanese
    // template.
    for (const auto& [name, make] : Windows()) japanese.push_back(make());
    const auto language = translations::Language::Load(QStringLiteral("en"), QString());
    ASSERT_NE(language, nullptr);
    {
        const ui::LanguageInUse in_use(*language);
        for (const auto& [name, make] : Windows()) english.push_back(make());
    }
    for (size_t i = 0; i < japanese.size(); ++i) {
        // Windows() is called again only for its names, and none of its factories are run.
        SCOPED_TRACE(Windows()[i].first);
        EXPECT_GE(english[i]->width(), japanese[i]->width());
        EXPECT_EQ(english[i]->height(), japanese[i]->height());
        const QList<QWidget*> ours = japanese[i]->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        const QList<QWidget*> theirs = english[i]->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Children are paired by their index in findChildren order, so both windows must hold the
        // same number of controls in the same order.
        ASSERT_EQ(ours.size(), theirs.size());
        for (qsizetype c = 0; c < ours.size(); ++c) {
            EXPECT_GE(theirs[c]->x(), ours[c]->x()) << ours[c]->objectName().toStdString();
            EXPECT_EQ(theirs[c]->y(), ours[c]->y()) << ours[c]->objectName().toStdString();
            EXPECT_EQ(theirs[c]->height(), ours[c]->height()) << ours[c]->objectName().toStdString();
        }
    }
}

// Qt's boxes with our captions: in English, the standard buttons' own words.
TEST_F(Languages, EnglishMessageBoxesHaveEnglishButtons) {
    const auto language = translations::Language::Load(QStringLiteral("en"), QString());
    ASSERT_NE(language, nullptr);
    const ui::LanguageInUse in_use(*language);
    const struct {
        platform::MessageButtons buttons;
        QStringList captions;
    } cases[] = {{platform::MessageButtons::Ok, {"OK"}},
                 {platform::MessageButtons::OkCancel, {"OK", "Cancel"}},
                 {platform::MessageButtons::YesNo, {"&Yes", "&No"}}};
    for (const auto& c : cases) {
        QStringList seen;
        // With a delay of zero this runs once Show's modal loop is processing events; if no
        // message box turns up, seen stays empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            WaitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* button : box->buttons()) seen << button->text();
            // Rejecting closes the box, which lets Show return and the loop go on to the next
            // case.
            box->reject();
        });
        ui::QtMessageBoxes().Show(nullptr, {messages::Tr("Reasons", "処理を中止しました"),
                                            platform::kAppTitle,
                                            {platform::MessageIcon::Warning, c.buttons, false}});
        // Both lists are sorted before they are compared, since the order of a message box's
        // buttons follows the platform's layout.
        seen.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
}  // namespace uitest
