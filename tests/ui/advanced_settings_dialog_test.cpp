/*
 * Drives the advanced settings dialog as a user would and checks what it stores and which
 * questions it asks. Most tests build the dialog directly from a settings record, the main
 * window's options, a null parent and message boxes that report to a recorder. They then click,
 * type and select in controls found by their numeric ids, press OK and read back Settings() and
 * Options(). Modal runs go through EditAdvancedSettings or the main window's button, with
 * advtest::WhileModal armed just before exec(). The last two tests start the whole application
 * against a settings file in a current directory of the test's own.
 */
#include "ui/advanced_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/prepared.h"
#include "tests/support/settings_expect.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/advanced_dialogs_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/plugin_list_dialog.h"

namespace {

using advtest::Control;
using advtest::Select;
using advtest::StartUpSettings;
using platform::MessageAnswer;
using ui::AdvancedSettingsDialog;

// The expected texts are taken from the dialog's own constants, so each question is matched
// exactly without being copied here.
const std::string kSamplingQuestion = AdvancedSettingsDialog::kSamplingQuestion;
const std::string kResetY = AdvancedSettingsDialog::kResetLuminanceQuestion;
const std::string kResetCbCr = AdvancedSettingsDialog::kResetChrominanceQuestion;
const std::string kRestart = AdvancedSettingsDialog::kRestartNotice;

// The grid boxes are ids 1036 upward in row-major order: index 8 * row + column, so index 0 is id
// 1036 and index 63 is id 1099.
QLineEdit* GridBox(const QWidget& dialog, int index) { return Control<QLineEdit>(dialog, 1036 + index); }

// Reads all 64 boxes in index order, so the result can be compared entry by entry with TableTexts
// of a table.
std::array<QString, 64> GridTexts(const QWidget& dialog) {
    std::array<QString, 64> texts;
    for (int i = 0; i < 64; ++i) texts[i] = GridBox(dialog, i)->text();
    return texts;
}

// Each step as plain decimal text, in the same order as GridTexts, so a table the grid shows
// compares equal.
std::array<QString, 64> TableTexts(const engine::QuantTable& table) {
    std::array<QString, 64> texts;
    for (int i = 0; i < 64; ++i) texts[i] = QString::number(table[i]);
    return texts;
}

// What a user does to a box: the old text goes, the new one is typed.
void Type(QLineEdit* box, const QString& text) {
    // Clearing first means keyClicks types into an empty box, and each key passes the box's input
    // filter on its own, which is how "4a-2 7" ends up as "427".
    box->selectAll();
    box->del();
    QTest::keyClicks(box, text);
}

// Id 1 is the OK button; a click runs the dialog's whole OK path, questions included, not just
// accept().
void ClickOk(const QWidget& dialog) { Control<QPushButton>(dialog, 1)->click(); }

// Compares the two records field by field through the support helper, so a failure names the field
// that differs.
void ExpectSameSettings(const engine::AdvOptionSettings& a, const engine::AdvOptionSettings& b) {
    testsupport::ExpectSameRecords(a, b);
}

// The boxes the dialog asks its questions in, answered by a recorder in place of a person.
class AdvancedSettings : public ::testing::Test {
protected:
    // Collects every message box the dialog shows and answers each one from its script; the boxes
    // below hold a reference to it, so it must be declared first.
    testsupport::MessageRecorder recorder;
    uitest::RecordingBoxes boxes{recorder};
    // The main window's options as a first start has them: shrinking off, at quality 75.
    engine::OptionSettings options = engine::DefaultOptionSettings();
};

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(AdvancedSettings, TemplateControlsCarryTheirIdsAndTexts) {
    // The flag is set so the grid controls are enabled; this test checks texts, not state.
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    // Built but never shown: ids, texts and geometry can be read without an event loop.
    const AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("高度な設定"));
    struct Text {
        int id;
        const char* text;
    };
    // Each check box id with its label; streaming the id names the control that fails.
    for (const Text& expected : {Text{1033, "テーブル値を変更する"}, Text{1100, "生成されるJpegの互換性を高める"},
                                 Text{1108, "MMX"}, Text{1109, "SSE"}, Text{1110, "SSE2"}, Text{1111, "3D Now!"},
                                 Text{1112, "Jpeg圧縮処理中のエラーメッセージを無効にする"},
                                 Text{1113, "画像の展開にSusieプラグインを利用しない"},
                                 Text{1118, "TessavoのフォルダのみをSusieプラグインの検索対象とする"}}) {
        EXPECT_EQ(Control<QCheckBox>(dialog, expected.id)->text(), QString::fromUtf8(expected.text)) << expected.id;
    }
    for (const Text& expected : {Text{1114, "リセット"}, Text{1117, "Susieプラグインの設定"}, Text{1, "OK"},
                                 Text{2, "キャンセル"}}) {
        EXPECT_EQ(Control<QPushButton>(dialog, expected.id)->text(), QString::fromUtf8(expected.text)) << expected.id;
    }
    // OK is the default button, so Enter in the dialog accepts it.
    EXPECT_TRUE(Control<QPushButton>(dialog, 1)->isDefault());
    // Collects a drop-down's item texts in order so whole lists compare in one expectation.
    const auto items = [&dialog](int id) {
        QStringList texts;
        const auto* list = Control<QComboBox>(dialog, id);
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(1028), (QStringList{"超高精度 (超低速)", "高精度 (低速)", "低精度 (高速)"}));
    EXPECT_EQ(items(1035), (QStringList{"輝度信号用量子化テーブル", "色差信号用量子化テーブル"}));
    // The six sampling lists 1101 to 1106 share the items 1 to 4, so item index i stands for
    // factor i + 1.
    for (int id = 1101; id <= 1106; ++id) EXPECT_EQ(items(id), (QStringList{"1", "2", "3", "4"})) << id;
    // The smoothing trackbar spans 0 to 100; the readout beside it only shows the value.
    const auto* trackbar = Control<QSlider>(dialog, 1031);
    EXPECT_EQ(trackbar->minimum(), 0);
    EXPECT_EQ(trackbar->maximum(), 100);
    EXPECT_TRUE(Control<QLineEdit>(dialog, 1032)->isReadOnly());

    // The grid: 8 x 8 boxes, id 1036 + 8 * row + column, each in its row and column.
    const QRect first = GridBox(dialog, 0)->geometry();
    // Every box must share its row's y and its column's x and lie right of or below box 0 just
    // when its column or row is past the first, which together pin an 8 x 8 grid.
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const QLineEdit* box = GridBox(dialog, 8 * row + column);
            EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_EQ(box->x() > first.x(), column > 0);
            EXPECT_EQ(box->y() > first.y(), row > 0);
            EXPECT_EQ(box->y(), GridBox(dialog, 8 * row)->y());
            EXPECT_EQ(box->x(), GridBox(dialog, column)->x());
        }
    }
    // Digits only.
    QLineEdit* box = GridBox(dialog, 5);
    // Letters, the minus sign and the space are dropped as they are typed; only the digits remain.
    Type(box, QStringLiteral("4a-2 7"));
    EXPECT_EQ(box->text(), QStringLiteral("427"));
}

TEST_F(AdvancedSettings, OpensWithTheSettingsItWasGiven) {
    engine::AdvOptionSettings settings = StartUpSettings();
    // The fast integer method is the third list item, index 2, as checked below.
    settings.DCTMethod = engine::kDctIntegerFast;
    settings.SmoothingLevel = 42;
    settings.CustomQuantizerTable = true;
    // With the chrominance table chosen, the grid opens on QuantizerTableCbCr, so the edited entry
    // 9 must appear there.
    settings.QuantizerTableType = engine::kChrominanceTable;
    settings.QuantizerTableCbCr[9] = 1234;
    settings.ForceBaseline = false;
    // Factors show as list index factor - 1: Y {4, 1} gives 3 and 0, Cr {1, 2} gives 0 and 1,
    // matching the selections array.
    settings.DownsamplingY = {4, 1};
    settings.DownsamplingCr = {1, 2};
    settings.NoErrorMessage = true;
    // A set NotSearchRegistry shows as a ticked 1118, while a clear NotUseSusie leaves 1113
    // unticked and the plug-in list button 1117 enabled.
    settings.NotSearchRegistry = true;
    const AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    EXPECT_EQ(Control<QComboBox>(dialog, 1028)->currentIndex(), 2);
    EXPECT_EQ(Control<QSlider>(dialog, 1031)->value(), 42);
    EXPECT_EQ(Control<QLineEdit>(dialog, 1032)->text(), QStringLiteral("現在値 : 42"));
    EXPECT_TRUE(Control<QCheckBox>(dialog, 1033)->isChecked());
    EXPECT_EQ(Control<QComboBox>(dialog, 1035)->currentIndex(), 1);
    EXPECT_EQ(GridTexts(dialog), TableTexts(settings.QuantizerTableCbCr));
    EXPECT_FALSE(Control<QCheckBox>(dialog, 1100)->isChecked());
    const int selections[6] = {3, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Control<QComboBox>(dialog, 1101 + i)->currentIndex(), selections[i]) << i;
    EXPECT_EQ(dialog.SamplingSafe(), 1);  // 4+1+1+1+1+2 = 10
    EXPECT_TRUE(Control<QCheckBox>(dialog, 1112)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dialog, 1113)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(dialog, 1118)->isChecked());
    EXPECT_TRUE(Control<QPushButton>(dialog, 1117)->isEnabled());
}

TEST_F(AdvancedSettings, OkWithoutChangesGivesBackWhatCameIn) {
    // SSE switched off, so the instruction-set flags are not all on and OK has to give the mixed
    // values back unchanged.
    engine::AdvOptionSettings settings = StartUpSettings({1, 0, 1, 1});
    settings.CustomQuantizerTable = true;
    settings.SmoothingLevel = 7;
    // 65535 is the largest step a table holds; it must survive the round trip through the grid's
    // text.
    settings.QuantizerTableY[63] = 65535;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ExpectSameSettings(dialog.Settings(), settings);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(AdvancedSettings, ValuesNoItemMatchesShowNoSelectionAndAreStoredAsNone) {
    // A scripted Yes keeps OK going should a question come; none is expected here.
    recorder.ScriptAnswers({MessageAnswer::Yes});
    engine::AdvOptionSettings settings = StartUpSettings();
    // Records that were never loaded may hold them; the file gives only values of the lists.
    settings.DCTMethod = static_cast<engine::DctMethodIndex>(5);
    settings.QuantizerTableType = static_cast<engine::QuantizerTableIndex>(7);
    // Cb h 0 and Cb v 9 have no items, so both lists open with nothing selected; only 1103 is
    // checked here.
    settings.DownsamplingCb = {0, 9};
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    EXPECT_EQ(Control<QComboBox>(dialog, 1028)->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(dialog, 1035)->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(dialog, 1103)->currentIndex(), -1);
    // No table selected shows the chrominance one.
    EXPECT_EQ(GridTexts(dialog), TableTexts(engine::kDefaultQuantizerTableCbCr));
    // 2+2+0+0+1+1 = 6 and no 3: safe, so OK does not ask.
    ClickOk(dialog);
    EXPECT_TRUE(recorder.Messages().empty());
    // QComboBox's index -1 for no selection is what OK stores for the method and the table type.
    EXPECT_EQ(dialog.Settings().DCTMethod, -1);
    EXPECT_EQ(dialog.Settings().QuantizerTableType, -1);
    // Both Cb factors come back as 0, the value derived from a list with no selection.
    EXPECT_EQ(dialog.Settings().DownsamplingCb, (engine::SamplingFactors{0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Subsampling

struct SamplingCase {
    const char* name;
    // The six list choices as factors, not as indexes.
    std::array<int, 6> factors;  // Y h, v, Cb h, v, Cr h, v
    // Whether OK must show the sampling question for these factors.
    bool asks;
};

// GoogleTest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const SamplingCase& sample, std::ostream* out) { *out << sample.name; }

// The fixture's recorder and boxes, plus one SamplingCase per instantiated test.
class SamplingRule : public AdvancedSettings, public ::testing::WithParamInterface<SamplingCase> {};

TEST_P(SamplingRule, OkAsksExactlyWhenTheChoiceMayNotBeCoded) {
    const SamplingCase& sample = GetParam();
    // Yes lets OK go on and accept when the question comes; in the other cases the answer is never
    // used.
    recorder.ScriptAnswers({MessageAnswer::Yes});
    AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
    // Factor to list index: 4 is index 3, 1 is index 0.
    for (int i = 0; i < 6; ++i) Select(dialog, 1101 + i, sample.factors[i] - 1);
    // SamplingSafe reads the lists as they now stand; it is 0 for exactly the cases that must ask.
    EXPECT_EQ(dialog.SamplingSafe(), sample.asks ? 0 : 1);
    ClickOk(dialog);

    const auto messages = recorder.Messages();
    if (sample.asks) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, kSamplingQuestion);
        EXPECT_EQ(messages[0].title, "Tessavo");
        EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Question);
        EXPECT_EQ(messages[0].style.buttons, platform::MessageButtons::YesNo);
        // The question is owned by the dialog, so it sits over it rather than over the main
        // window.
        EXPECT_EQ(messages[0].owner, &dialog);
    } else {
        EXPECT_TRUE(messages.empty());
    }
    // Yes (or no question) stores the choice.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const engine::AdvOptionSettings& stored = dialog.Settings();
    EXPECT_EQ(stored.DownsamplingY, (engine::SamplingFactors{sample.factors[0], sample.factors[1]}));
    EXPECT_EQ(stored.DownsamplingCb, (engine::SamplingFactors{sample.factors[2], sample.factors[3]}));
    EXPECT_EQ(stored.DownsamplingCr, (engine::SamplingFactors{sample.factors[4], sample.factors[5]}));
}

// The cases pin the rule from both sides: a total of 10 over the six factors passes, 11 and 12
// ask, and a 3 in any one list asks even at a small total. The last argument names each test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    AdvancedSettings, SamplingRule,
    ::testing::Values(SamplingCase{"Y4x2_Cb2x1_Cr1x1_Sum11", {4, 2, 2, 1, 1, 1}, true},
                      SamplingCase{"Y2x1_Rest1x1", {2, 1, 1, 1, 1, 1}, false},
                      SamplingCase{"Defaults", {2, 2, 1, 1, 1, 1}, false},
                      SamplingCase{"Sum10", {4, 2, 1, 1, 1, 1}, false},
                      SamplingCase{"Sum12", {4, 4, 1, 1, 1, 1}, true},
                      SamplingCase{"ThreeInYh", {3, 1, 1, 1, 1, 1}, true},
                      SamplingCase{"ThreeInYv", {1, 3, 1, 1, 1, 1}, true},
                      SamplingCase{"ThreeInCbh", {1, 1, 3, 1, 1, 1}, true},
                      SamplingCase{"ThreeInCbv", {1, 1, 1, 3, 1, 1}, true},
                      SamplingCase{"ThreeInCrh", {1, 1, 1, 1, 3, 1}, true},
                      SamplingCase{"ThreeInCrv", {1, 1, 1, 1, 1, 3}, true}),
    [](const ::testing::TestParamInfo<SamplingCase>& param) { return std::string(param.param.name); });

// The check runs on the lists' state at OK, so an unsafe choice handed in at opening is asked
// about too.
TEST_F(AdvancedSettings, UnsafeSubsamplingGivenAtOpeningAsksOnOk) {
    recorder.ScriptAnswers({MessageAnswer::Yes});
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.DownsamplingY = {4, 2};
    settings.DownsamplingCb = {2, 1};
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    EXPECT_EQ(dialog.SamplingSafe(), 0);
    ClickOk(dialog);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kSamplingQuestion});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Going back to a safe choice stops the question.
    AdvancedSettingsDialog again(settings, options, nullptr, boxes);
    // Y h to 2 gives Y 2x2, Cb 2x1 and Cr 1x1, a total of 9 with no 3, so no question follows.
    Select(again, 1101, 1);
    // Drops the first dialog's messages so only the second OK's count.
    recorder.Clear();
    ClickOk(again);
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_EQ(again.Settings().DownsamplingY, (engine::SamplingFactors{2, 2}));
}

TEST_F(AdvancedSettings, NoToTheSubsamplingQuestionKeepsTheDialogOpenWithEveryEdit) {
    // No to the first question, Yes to the second OK.
    recorder.ScriptAnswers({MessageAnswer::No, MessageAnswer::Yes});
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    // Shown, so isVisible tells a dialog that stayed open after No from one closed by Yes.
    dialog.show();
    // Edits of every kind before OK: both tables, the slider, check boxes and lists.
    Type(GridBox(dialog, 0), QStringLiteral("77"));
    Select(dialog, 1035, 1);
    Type(GridBox(dialog, 63), QStringLiteral("88"));
    Control<QSlider>(dialog, 1031)->setValue(25);
    Control<QCheckBox>(dialog, 1100)->click();
    Control<QCheckBox>(dialog, 1108)->click();
    Select(dialog, 1028, 0);
    Select(dialog, 1101, 3);
    Select(dialog, 1102, 2);  // Y 4 x 3

    ClickOk(dialog);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kSamplingQuestion});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // After No nothing is copied into the dialog's settings yet; they still match what came in.
    ExpectSameSettings(dialog.Settings(), settings);
    // Every edit is still there, the table switch included.
    EXPECT_EQ(GridBox(dialog, 63)->text(), QStringLiteral("88"));
    EXPECT_EQ(Control<QComboBox>(dialog, 1035)->currentIndex(), 1);
    EXPECT_EQ(Control<QSlider>(dialog, 1031)->value(), 25);
    EXPECT_EQ(Control<QLineEdit>(dialog, 1032)->text(), QStringLiteral("現在値 : 25"));
    EXPECT_FALSE(Control<QCheckBox>(dialog, 1100)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dialog, 1108)->isChecked());
    EXPECT_EQ(Control<QComboBox>(dialog, 1028)->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(dialog, 1101)->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>(dialog, 1102)->currentIndex(), 2);

    // Asked again, Yes stores all of it.
    ClickOk(dialog);
    // The second OK asks again: No did not remember an answer.
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{kSamplingQuestion, kSamplingQuestion}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const engine::AdvOptionSettings& stored = dialog.Settings();
    // Both tables' edits are stored, though the luminance one was typed before switching to
    // chrominance.
    EXPECT_EQ(stored.QuantizerTableY[0], 77);
    EXPECT_EQ(stored.QuantizerTableCbCr[63], 88);
    EXPECT_EQ(stored.SmoothingLevel, 25);
    EXPECT_EQ(stored.ForceBaseline, 0);
    EXPECT_EQ(stored.SimdEnabled.MMX, 0);
    EXPECT_EQ(stored.DCTMethod, 0);
    EXPECT_EQ(stored.DownsamplingY, (engine::SamplingFactors{4, 3}));
}

// ---------------------------------------------------------------------------------------------
// The quantisation tables

TEST_F(AdvancedSettings, EditsOfBothTablesSurviveSwitchingAndAreStoredOnOk) {
    // Custom tables on, so the grid takes input.
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    // The start-up settings choose the luminance table, so the grid opens with its defaults.
    EXPECT_EQ(GridTexts(dialog), TableTexts(engine::kDefaultQuantizerTableY));
    Type(GridBox(dialog, 0), QStringLiteral("5"));
    Type(GridBox(dialog, 63), QStringLiteral("250"));

    // Index 1 shows the chrominance table; the luminance edits are kept inside the dialog, not in
    // the boxes.
    Select(dialog, 1035, 1);
    EXPECT_EQ(GridTexts(dialog), TableTexts(engine::kDefaultQuantizerTableCbCr));
    Type(GridBox(dialog, 4), QStringLiteral("7"));

    // Back and forth: each table keeps its own edits.
    Select(dialog, 1035, 0);
    engine::QuantTable luminance = engine::kDefaultQuantizerTableY;
    luminance[0] = 5;
    luminance[63] = 250;
    EXPECT_EQ(GridTexts(dialog), TableTexts(luminance));
    Select(dialog, 1035, 1);
    engine::QuantTable chrominance = engine::kDefaultQuantizerTableCbCr;
    chrominance[4] = 7;
    EXPECT_EQ(GridTexts(dialog), TableTexts(chrominance));
    // 65535 is the top of a table step, stored as typed.
    Type(GridBox(dialog, 10), QStringLiteral("65535"));
    chrominance[10] = 65535;

    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().QuantizerTableY, luminance);
    EXPECT_EQ(dialog.Settings().QuantizerTableCbCr, chrominance);
    // The table shown last is stored as the chosen type.
    EXPECT_EQ(dialog.Settings().QuantizerTableType, 1);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(AdvancedSettings, ResetRestoresOnlyTheShownTableAndCancelChangesNothing) {
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    // All ones, so a reset to the defaults is plain to see.
    settings.QuantizerTableCbCr.fill(1);
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    Type(GridBox(dialog, 0), QStringLiteral("3"));
    Select(dialog, 1035, 1);
    Type(GridBox(dialog, 0), QStringLiteral("9"));
    // What the grid shows before the cancelled reset, to prove Cancel left it alone.
    const std::array<QString, 64> before = GridTexts(dialog);

    // Cancel to the reset warning: nothing changes.
    recorder.ScriptAnswers({MessageAnswer::Cancel});
    Control<QPushButton>(dialog, 1114)->click();
    auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kResetCbCr);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].style.buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(messages[0].owner, &dialog);
    EXPECT_EQ(GridTexts(dialog), before);

    // OK to the warning resets the shown table to its defaults.
    recorder.ScriptAnswers({MessageAnswer::Ok});
    Control<QPushButton>(dialog, 1114)->click();
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{kResetCbCr, kResetCbCr}));
    EXPECT_EQ(GridTexts(dialog), TableTexts(engine::kDefaultQuantizerTableCbCr));
    // The luminance edit is still there.
    Select(dialog, 1035, 0);
    EXPECT_EQ(GridBox(dialog, 0)->text(), QStringLiteral("3"));

    ClickOk(dialog);
    engine::QuantTable luminance = engine::kDefaultQuantizerTableY;
    luminance[0] = 3;
    EXPECT_EQ(dialog.Settings().QuantizerTableY, luminance);
    EXPECT_EQ(dialog.Settings().QuantizerTableCbCr, engine::kDefaultQuantizerTableCbCr);
}

TEST_F(AdvancedSettings, ResetWithLuminanceShownAsksForItAndLeavesChrominanceAlone) {
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    settings.QuantizerTableY.fill(2);
    settings.QuantizerTableCbCr.fill(4);
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    // The reset asks about the luminance table because that is the one shown.
    Control<QPushButton>(dialog, 1114)->click();  // the script is empty: OK
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kResetY});
    EXPECT_EQ(GridTexts(dialog), TableTexts(engine::kDefaultQuantizerTableY));
    ClickOk(dialog);
    EXPECT_EQ(dialog.Settings().QuantizerTableY, engine::kDefaultQuantizerTableY);
    // Chrominance keeps its all-fours though it was never shown.
    EXPECT_EQ(dialog.Settings().QuantizerTableCbCr, settings.QuantizerTableCbCr);
}

TEST_F(AdvancedSettings, UncheckingCustomTablesGreysTheGridAndOkStillStoresIt) {
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    // The table list, the reset button and all 64 boxes follow the custom table flag together.
    const auto grid_enabled = [&dialog](bool enabled) {
        EXPECT_EQ(Control<QComboBox>(dialog, 1035)->isEnabled(), enabled);
        EXPECT_EQ(Control<QPushButton>(dialog, 1114)->isEnabled(), enabled);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(GridBox(dialog, i)->isEnabled(), enabled) << i;
    };
    grid_enabled(true);
    Type(GridBox(dialog, 20), QStringLiteral("123"));
    Control<QCheckBox>(dialog, 1033)->click();
    grid_enabled(false);
    // Greying a box keeps its text.
    EXPECT_EQ(GridBox(dialog, 20)->text(), QStringLiteral("123"));
    Control<QCheckBox>(dialog, 1033)->click();
    grid_enabled(true);
    Control<QCheckBox>(dialog, 1033)->click();

    ClickOk(dialog);
    // The flag is stored off while the edited table is stored all the same.
    EXPECT_EQ(dialog.Settings().CustomQuantizerTable, 0);
    engine::QuantTable luminance = engine::kDefaultQuantizerTableY;
    luminance[20] = 123;
    EXPECT_EQ(dialog.Settings().QuantizerTableY, luminance);

    // Opened with the flag off, the grid starts greyed out.
    settings.CustomQuantizerTable = false;
    // Opened with the flag off, the grid's controls start disabled without any click.
    const AdvancedSettingsDialog closed(settings, options, nullptr, boxes);
    EXPECT_FALSE(Control<QComboBox>(closed, 1035)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(closed, 1114)->isEnabled());
    EXPECT_FALSE(GridBox(closed, 0)->isEnabled());
}

TEST_F(AdvancedSettings, EmptiedBoxIsStoredAsZeroAndTheEncoderClampsItToOne) {
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    // An emptied box and a typed 0 are both stored as 0; box 2 stays at its default.
    Type(GridBox(dialog, 0), QString());
    Type(GridBox(dialog, 1), QStringLiteral("0"));
    ClickOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().QuantizerTableY[0], 0);
    EXPECT_EQ(dialog.Settings().QuantizerTableY[1], 0);
    EXPECT_EQ(dialog.Settings().QuantizerTableY[2], engine::kDefaultQuantizerTableY[2]);

    // On its way to libjpeg a step of 0 becomes 1.
    const engine::EncoderOptions encoder_options =
        engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), dialog.Settings());
    const engine::EncodedStream stream =
        engine::EncodeJpeg(testsupport::Prepared(testsupport::PhotoLike(32, 32)), encoder_options, 75);
    ASSERT_TRUE(stream.ok) << stream.error;
    // The decoded stream's luminance table holds the steps libjpeg actually wrote.
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(stream.bytes);
    ASSERT_EQ(decoded.luma_table.size(), 64u);
    // The two zero steps came out as 1; the untouched step 2 stays at its default.
    EXPECT_EQ(decoded.luma_table[0], 1u);
    EXPECT_EQ(decoded.luma_table[1], 1u);
    EXPECT_EQ(decoded.luma_table[2], static_cast<unsigned>(engine::kDefaultQuantizerTableY[2]));
    EXPECT_TRUE(recorder.Messages().empty());
}

// A step larger than a 16-bit table holds is stored as the largest, as the settings file would
// read it back at the next start.
TEST_F(AdvancedSettings, AStepBeyondTheTablesRangeIsStoredAsItsLargest) {
    engine::AdvOptionSettings settings = StartUpSettings();
    settings.CustomQuantizerTable = true;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    // 70000 is above 65535 and is stored as 65535, the same as a typed 65535.
    Type(GridBox(dialog, 0), QStringLiteral("70000"));
    Type(GridBox(dialog, 1), QStringLiteral("65535"));
    ClickOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().QuantizerTableY[0], 65535);
    EXPECT_EQ(dialog.Settings().QuantizerTableY[1], 65535);
    EXPECT_EQ(dialog.Settings().QuantizerTableY[2], engine::kDefaultQuantizerTableY[2]);
}

// GridEntryValue reads only the digits at the start: "12x3" gives 12, "x12" and " 5" give 0, and
// anything past the 32-bit maximum stops at 2147483647. 65536 comes through unchanged; narrowing
// to 65535 happens only when OK stores the table.
TEST_F(AdvancedSettings, GridBoxValueIsItsLeadingDigits) {
    struct Case {
        const char* text;
        int32_t value;
    };
    for (const Case& c : {Case{"", 0}, Case{"0", 0}, Case{"017", 17}, Case{"65536", 65536}, Case{"12x3", 12},
                          Case{"x12", 0}, Case{" 5", 0}, Case{"2147483647", 2147483647},
                          Case{"99999999999999", 2147483647}}) {
        EXPECT_EQ(ui::GridEntryValue(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Smoothing, SIMD, the Susie options

TEST_F(AdvancedSettings, TrackbarReadoutFollowsThePosition) {
    AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
    auto* trackbar = Control<QSlider>(dialog, 1031);
    auto* readout = Control<QLineEdit>(dialog, 1032);
    // The readout is "現在値 : " followed by the position, 0 at start-up.
    EXPECT_EQ(readout->text(), QStringLiteral("現在値 : 0"));
    trackbar->setValue(37);
    EXPECT_EQ(readout->text(), QStringLiteral("現在値 : 37"));
    trackbar->setFocus();
    // End moves the trackbar to its maximum of 100, and the readout follows keys as it follows
    // setValue.
    QTest::keyClick(trackbar, Qt::Key_End);
    EXPECT_EQ(readout->text(), QStringLiteral("現在値 : 100"));
    // Left steps down by one: 100 becomes 99, which OK stores.
    QTest::keyClick(trackbar, Qt::Key_Left);
    EXPECT_EQ(readout->text(), QStringLiteral("現在値 : 99"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.Settings().SmoothingLevel, 99);
}

TEST_F(AdvancedSettings, SimdBoxesAreAlwaysEnabledShowTheStoredValuesAndOkStoresOneOrZero) {
    // MMX and SSE on, SSE2 and 3D Now! off.
    const engine::AdvOptionSettings settings = StartUpSettings({true, true, false, false});
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    const int ids[4] = {1108, 1109, 1110, 1111};
    const bool stored_on[4] = {true, true, false, false};
    for (int set = 0; set < 4; ++set) {
        const auto* box = Control<QCheckBox>(dialog, ids[set]);
        // The instruction-set boxes are enabled whatever their stored value.
        EXPECT_TRUE(box->isEnabled()) << ids[set];
        EXPECT_EQ(box->isChecked(), stored_on[set]) << ids[set];
    }
    // Each can be switched.
    Control<QCheckBox>(dialog, 1110)->click();
    ClickOk(dialog);
    EXPECT_EQ(dialog.Settings().SimdEnabled, (engine::SimdFlags{true, true, true, false}));
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(AdvancedSettings, CancelAndTheCloseBoxChangeNothing) {
    const engine::AdvOptionSettings original = StartUpSettings();
    // Touches every kind of control, the main options' shrink box and quality included, so a leak
    // into either record would show.
    const auto change_everything = [](QWidget& dialog) {
        Control<QCheckBox>(dialog, AdvancedSettingsDialog::kShrinkToFitId)->click();
        Type(Control<QLineEdit>(dialog, AdvancedSettingsDialog::kShrinkQualityId), QStringLiteral("40"));
        Control<QCheckBox>(dialog, 1108)->click();
        Control<QCheckBox>(dialog, 1110)->click();
        Control<QCheckBox>(dialog, 1033)->click();
        Type(GridBox(dialog, 0), QStringLiteral("1"));
        Control<QSlider>(dialog, 1031)->setValue(80);
        Select(dialog, 1028, 2);
        Select(dialog, 1105, 1);
    };
    // Runs once with キャンセル and once with the window's close box; both must leave the caller's
    // records as they were.
    for (const bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "キャンセル");
        engine::AdvOptionSettings settings = original;
        const engine::OptionSettings original_options = options;
        bool ran = false;
        // Armed before EditAdvancedSettings, whose exec() this callback acts inside.
        advtest::WhileModal([&](QWidget& dialog) {
            ran = true;
            ASSERT_NE(qobject_cast<AdvancedSettingsDialog*>(&dialog), nullptr);
            change_everything(dialog);
            if (close_box) {
                dialog.close();
            } else {
                Control<QPushButton>(dialog, 2)->click();
            }
        });
        // False from EditAdvancedSettings means the edit was not accepted, and neither record
        // passed in by reference changed.
        EXPECT_FALSE(ui::EditAdvancedSettings(settings, options, nullptr, boxes, nullptr));
        // The callback ran, so the dialog really came up and was changed before being left.
        EXPECT_TRUE(ran);
        ExpectSameSettings(settings, original);
        testsupport::ExpectSameRecords(options, original_options);
    }
}

TEST_F(AdvancedSettings, OkGivesTheCopyBackToTheCaller) {
    engine::AdvOptionSettings settings = StartUpSettings();
    advtest::WhileModal([](QWidget& dialog) {
        Control<QCheckBox>(dialog, 1109)->click();
        Control<QCheckBox>(dialog, 1112)->click();
        // Cr v list index 1, that is a factor of 2.
        Select(dialog, 1106, 1);
        ClickOk(dialog);
    });
    // True after OK, with the dialog's copy written back into settings.
    EXPECT_TRUE(ui::EditAdvancedSettings(settings, options, nullptr, boxes, nullptr));
    engine::AdvOptionSettings expected = StartUpSettings();
    expected.SimdEnabled.SSE = 0;
    expected.NoErrorMessage = true;
    expected.DownsamplingCr.v = 2;
    ExpectSameSettings(settings, expected);
}

TEST_F(AdvancedSettings, SusieOptionsTellThatTheyApplyAfterARestart) {
    AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
    // Three clicks on the two plug-in options; each brings up the restart notice once.
    Control<QCheckBox>(dialog, 1113)->click();
    Control<QCheckBox>(dialog, 1118)->click();
    Control<QCheckBox>(dialog, 1113)->click();
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (const testsupport::RecordedMessage& message : messages) {
        EXPECT_EQ(message.text, kRestart);
        EXPECT_EQ(message.title, "Tessavo");
        EXPECT_EQ(message.style.icon, platform::MessageIcon::Information);
        EXPECT_EQ(message.style.buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(message.owner, &dialog);
    }
    // The plug-in list stays reachable: the plug-ins loaded at start-up are still there.
    Control<QCheckBox>(dialog, 1113)->click();
    EXPECT_TRUE(Control<QCheckBox>(dialog, 1113)->isChecked());
    // 1117 stays enabled whatever 1113 shows.
    EXPECT_TRUE(Control<QPushButton>(dialog, 1117)->isEnabled());
    // Clears the notices so only OK's messages are counted.
    recorder.Clear();
    ClickOk(dialog);
    EXPECT_TRUE(recorder.Messages().empty());
    // Both boxes ended ticked and are stored as 1.
    EXPECT_EQ(dialog.Settings().NotUseSusie, 1);
    EXPECT_EQ(dialog.Settings().NotSearchRegistry, 1);
}

// The windows' language: shown as stored (a word it does not know as automatic), told to apply
// after a restart when chosen, and given back with OK.
TEST_F(AdvancedSettings, TheLanguageChoiceShowsTheSettingAndGivesBackTheChosenOne) {
    const struct {
        const char* stored;
        int shown;
    } cases[] = {{"auto", 0}, {"ja", 1}, {"en", 2}, {"", 0}, {"xx", 0}};
    for (const auto& c : cases) {
        options.Language = c.stored;
        AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
        EXPECT_EQ(Control<QComboBox>(dialog, AdvancedSettingsDialog::kLanguageId)->currentIndex(), c.shown) << c.stored;
    }
    options.Language = "auto";
    engine::AdvOptionSettings settings = StartUpSettings();
    advtest::WhileModal([](QWidget& dialog) {
        auto* language = Control<QComboBox>(dialog, AdvancedSettingsDialog::kLanguageId);
        EXPECT_EQ(language->itemText(1), "日本語");
        language->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's pick, so the
        // test emits it by hand as a choice would.
        emit language->activated(2);
        ClickOk(dialog);
    });
    EXPECT_TRUE(ui::EditAdvancedSettings(settings, options, nullptr, boxes, nullptr));
    // Index 2 is given back as "en", and choosing it brought one restart notice.
    EXPECT_EQ(options.Language, "en");
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].text, kRestart);
}

TEST_F(AdvancedSettings, PluginListButtonIsDisabledWhenNoPluginWasLoaded) {
    engine::AdvOptionSettings settings = StartUpSettings();
    // Started without the plug-ins, so none were loaded and 1117 opens disabled.
    settings.NotUseSusie = true;
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    EXPECT_FALSE(Control<QPushButton>(dialog, 1117)->isEnabled());
    // Clearing 1113 now does not bring it back.
    Control<QCheckBox>(dialog, 1113)->click();
    EXPECT_FALSE(Control<QPushButton>(dialog, 1117)->isEnabled());
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kRestart});
}

// ---------------------------------------------------------------------------------------------
// Shrinking to fit

constexpr int kShrinkToFit = AdvancedSettingsDialog::kShrinkToFitId;
// The shrink controls' ids and warning text come from the dialog's own constants.
constexpr int kShrinkQuality = AdvancedSettingsDialog::kShrinkQualityId;
const std::string kShrinkQualityRange = AdvancedSettingsDialog::kShrinkQualityRange;

// Shorthands for the shrink check box and its quality box.
QCheckBox* ShrinkBox(const QWidget& dialog) { return Control<QCheckBox>(dialog, kShrinkToFit); }
QLineEdit* ShrinkQualityBox(const QWidget& dialog) { return Control<QLineEdit>(dialog, kShrinkQuality); }

TEST_F(AdvancedSettings, TheShrinkRowSitsBelowTheTemplateWhichKeepsItsPlaces) {
    const AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
    // Maps dialog template units to pixels for the dialog's font, as the layout does.
    const ui::DialogUnits units(dialog.font());
    // Controls of both columns at their template positions.
    const struct {
        int id;
        ui::DialogRect rect;
    } placements[] = {{1033, {14, 20, 104, 10}},  {1114, {41, 158, 50, 14}},  {1101, {38, 200, 30, 60}},
                      {1106, {82, 232, 30, 60}},  {1108, {142, 22, 34, 10}},  {1028, {142, 64, 154, 60}},
                      {1031, {162, 106, 136, 16}}, {1032, {190, 134, 80, 12}}, {1100, {142, 168, 158, 10}},
                      {1118, {142, 210, 158, 18}}, {1117, {142, 232, 96, 14}}};
    for (const auto& placement : placements) {
        // Each control's top-left must equal its template rectangle mapped to pixels.
        EXPECT_EQ(Control(dialog, placement.id)->pos(), units.Map(placement.rect).topLeft()) << placement.id;
    }
    // The row lies below both columns (which end at 252 units) and above OK and キャンセル, which
    // keep their bottom margin and sit side by side at the right.
    const QWidget* ok = Control(dialog, 1);
    const QWidget* cancel = Control(dialog, 2);
    for (const QWidget* control : {static_cast<const QWidget*>(ShrinkBox(dialog)), static_cast<const QWidget*>(ShrinkQualityBox(dialog))}) {
        // Both controls start at or below 252 units, where the columns end, and end above OK.
        EXPECT_GE(control->y(), units.Y(252));
        EXPECT_LT(control->geometry().bottom(), ok->y());
    }
    // The space below キャンセル equals 279 minus 274 units, each mapped, so rounding matches the
    // layout's.
    EXPECT_EQ(dialog.height() - cancel->geometry().bottom() - 1, units.Y(279) - units.Y(274));
    EXPECT_EQ(ok->y(), cancel->y());
    EXPECT_LT(ok->x(), cancel->x());
    // キャンセル's right edge sits at 302 units.
    EXPECT_EQ(cancel->geometry().right() + 1, units.X(302));
    // The whole text shows, and nothing overlaps.
    EXPECT_EQ(ShrinkBox(dialog)->text(), QStringLiteral("目的サイズに収まらない場合は画像を縮小する"));
    // A size hint no wider than the box means the whole text fits.
    EXPECT_LE(ShrinkBox(dialog)->sizeHint().width(), ShrinkBox(dialog)->width());
    const QLabel* label = nullptr;
    // The label has no id, so it is found by its text.
    for (const QLabel* candidate : dialog.findChildren<QLabel*>()) {
        if (candidate->text() == QStringLiteral("縮小時の品質")) label = candidate;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->sizeHint().width(), label->width());
    const QWidget* row[] = {ShrinkBox(dialog), label, ShrinkQualityBox(dialog)};
    // No two of the row's three controls overlap, and they run left to right.
    for (const QWidget* a : row) {
        for (const QWidget* b : row) {
            if (a == b) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()));
        }
    }
    EXPECT_LT(ShrinkBox(dialog)->geometry().right(), label->x());
    EXPECT_LT(label->geometry().right(), ShrinkQualityBox(dialog)->x());
}

// "合計サイズを目的サイズにする": a row of its own under the shrink row, whole, above OK; it shows
// and stores TotalSizeTarget.
TEST_F(AdvancedSettings, TheTotalSizeBoxSitsUnderTheShrinkRowAndStoresItsChoice) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored on" : "stored off");
        // Run once with the option stored off and once with it stored on.
        options.TotalSizeTarget = stored;
        AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
        auto* total = Control<QCheckBox>(dialog, AdvancedSettingsDialog::kTotalSizeTargetId);
        EXPECT_EQ(total->text(), QStringLiteral("合計サイズを目的サイズにする"));
        EXPECT_LE(total->sizeHint().width(), total->width());
        EXPECT_GT(total->y(), ShrinkQualityBox(dialog)->geometry().bottom());
        EXPECT_LT(total->geometry().bottom(), Control(dialog, 1)->y());
        EXPECT_EQ(total->isChecked(), stored);
        total->click();
        // accept() directly, past the OK button, shows that the box's state reaches Options().
        dialog.accept();
        EXPECT_EQ(dialog.Options().TotalSizeTarget, !stored);
    }
}

TEST_F(AdvancedSettings, TickingShrinkToFitEnablesItsQualityBox) {
    // 42 shows in the quality box even while shrinking is off.
    options.ShrinkQuality = 42;
    AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
    QCheckBox* shrink = ShrinkBox(dialog);
    QLineEdit* quality = ShrinkQualityBox(dialog);
    EXPECT_FALSE(shrink->isChecked());
    EXPECT_EQ(quality->text(), QStringLiteral("42"));
    // The quality box is greyed while shrinking is unticked and follows each click.
    EXPECT_FALSE(quality->isEnabled());
    shrink->click();
    EXPECT_TRUE(quality->isEnabled());
    shrink->click();
    EXPECT_FALSE(quality->isEnabled());
    // Digits only, as the dialog's other number boxes.
    shrink->click();
    // The quality box drops non-digits as the grid boxes do.
    Type(quality, QStringLiteral("6a-5"));
    EXPECT_EQ(quality->text(), QStringLiteral("65"));

    // Opened with shrinking chosen, the box is ready at once.
    options.ShrinkToFit = true;
    // Opened with shrinking on, the box is enabled without a click.
    const AdvancedSettingsDialog chosen(StartUpSettings(), options, nullptr, boxes);
    EXPECT_TRUE(ShrinkBox(chosen)->isChecked());
    EXPECT_TRUE(ShrinkQualityBox(chosen)->isEnabled());
}

// One row of the shrink table: what is stored, what is done to the controls and what OK must
// store.
struct ShrinkChoice {
    const char* name;
    int32_t stored_shrink;   // what the dialog is opened with
    int32_t stored_quality;
    bool click;              // the check box is clicked
    const char* typed;       // typed into the quality box while it takes input; none when null
    int32_t shrink;          // what OK stores
    int32_t quality;
};

void PrintTo(const ShrinkChoice& c, std::ostream* out) { *out << c.name; }

class ShrinkChoices : public AdvancedSettings, public ::testing::WithParamInterface<ShrinkChoice> {};

TEST_P(ShrinkChoices, OkStoresTheChoiceAndItsQuality) {
    const ShrinkChoice& c = GetParam();
    options.ShrinkToFit = c.stored_shrink;
    options.ShrinkQuality = c.stored_quality;
    // An unrelated field with a value of its own; it must come through OK unchanged.
    options.MaxSize = 321;
    AdvancedSettingsDialog dialog(StartUpSettings(), options, nullptr, boxes);
    // Typing needs the box enabled, so it is ticked first; click then toggles it afterwards.
    if (c.typed && !ShrinkBox(dialog)->isChecked()) ShrinkBox(dialog)->click();
    if (c.typed) Type(ShrinkQualityBox(dialog), QString::fromUtf8(c.typed));
    if (c.click) ShrinkBox(dialog)->click();
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(recorder.Messages().empty());
    engine::OptionSettings expected = options;
    expected.ShrinkToFit = c.shrink;
    expected.ShrinkQuality = c.quality;
    testsupport::ExpectSameRecords(dialog.Options(), expected);
    // The shrink controls never touch the advanced settings record.
    ExpectSameSettings(dialog.Settings(), StartUpSettings());
}

INSTANTIATE_TEST_SUITE_P(
    AdvancedSettings, ShrinkChoices,
    ::testing::Values(ShrinkChoice{"Untouched", 0, 75, false, nullptr, 0, 75},
                      ShrinkChoice{"Ticked", 0, 75, true, nullptr, 1, 75},
                      ShrinkChoice{"TickedAt60", 0, 75, false, "60", 1, 60},
                      ShrinkChoice{"TickedAtOne", 0, 75, false, "1", 1, 1},
                      ShrinkChoice{"TickedAtHundred", 0, 75, false, "100", 1, 100},
                      ShrinkChoice{"LeadingZero", 0, 75, false, "050", 1, 50},
                      ShrinkChoice{"Unticked", 1, 30, true, nullptr, 0, 30},
                      // Typed, then unticked: the quality is still the one typed.
                      ShrinkChoice{"TypedThenUnticked", 0, 75, true, "20", 0, 20},
                      // Typed out of range, then unticked: the greyed box is not looked at.
                      ShrinkChoice{"BadThenUnticked", 0, 75, true, "0", 0, 75}),
    [](const ::testing::TestParamInfo<ShrinkChoice>& param) { return std::string(param.param.name); });

class BadShrinkQuality : public AdvancedSettings, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadShrinkQuality, IsRefusedWithItsBoxAndTheDialogStaysOpen) {
    // An unsafe subsampling too: the quality is refused before that question is asked.
    engine::AdvOptionSettings settings = StartUpSettings();
    // Y 4x4 totals 12 with the other factors at 1, so OK would ask the sampling question.
    settings.DownsamplingY = {4, 4};
    AdvancedSettingsDialog dialog(settings, options, nullptr, boxes);
    dialog.show();
    ShrinkBox(dialog)->click();
    QLineEdit* quality = ShrinkQualityBox(dialog);
    Type(quality, QString::fromUtf8(GetParam()));
    // Focus moves elsewhere so the test can see OK put it back on the quality box.
    Control<QSlider>(dialog, 1031)->setFocus();

    ClickOk(dialog);
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The range warning is the only message: refused quality stops OK before the sampling
    // question.
    EXPECT_EQ(messages[0].text, kShrinkQualityRange);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].style.buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(messages[0].owner, &dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.focusWidget(), quality);
    EXPECT_EQ(quality->text(), QString::fromUtf8(GetParam()));
    // Nothing was stored, neither the options nor the advanced settings.
    testsupport::ExpectSameRecords(dialog.Options(), options);
    ExpectSameSettings(dialog.Settings(), settings);

    // Corrected, OK goes on to the subsampling question and stores both.
    recorder.Clear();
    recorder.ScriptAnswers({MessageAnswer::Yes});
    // 55 lies inside the range that 1 and 100 bound in the table above.
    Type(quality, QStringLiteral("55"));
    ClickOk(dialog);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kSamplingQuestion});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().ShrinkToFit, 1);
    EXPECT_EQ(dialog.Options().ShrinkQuality, 55);
    EXPECT_EQ(dialog.Settings().DownsamplingY, (engine::SamplingFactors{4, 4}));
}

// Empty, zero, zero written twice, and two values above 100.
INSTANTIATE_TEST_SUITE_P(AdvancedSettings, BadShrinkQuality, ::testing::Values("", "0", "00", "101", "999"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             const std::string text = param.param;
                             // A test name cannot be empty, so the empty text is named Empty.
                             return text.empty() ? std::string("Empty") : "Typed" + text;
                         });

// ---------------------------------------------------------------------------------------------
// From the main window

TEST_F(AdvancedSettings, MainWindowButtonEditsItsSettingsOnACopy) {
    // A current directory of the test's own for the settings file, which holds an older file's
    // mask bit for one instruction set and one set switched off.
    const testsupport::PluginFolders folders;
    // SSE holds a mask bit rather than 1 and 3D Now! is off; both are read at start-up.
    testsupport::WriteText(folders.Current() + "/Tessavo.ini", "[AdvOption]\nSIMD-SSE=4\nSIMD-3D Now!=0\n");
    engine::AdvOptionSettings before;
    engine::AdvOptionSettings after_cancel;
    engine::AdvOptionSettings after_ok;
    // Counts how many dialogs the callbacks acted on: two are expected.
    int dialogs_seen = 0;
    // The whole application, run on the test's message boxes.
    ui::Application app;
    app.SetMessageBoxes(&boxes);
    app.SetMainWindowReady([&](ui::MainWindow& window) {
        // Deferred to the event loop, so the window is up before its button opens a modal dialog.
        QTimer::singleShot(0, &window, [&] {
            before = window.AdvOptions();
            // Armed just before the click that runs the dialog's exec(); it changes the slider and
            // cancels.
            advtest::WhileModal([&](QWidget& dialog) {
                ASSERT_NE(qobject_cast<AdvancedSettingsDialog*>(&dialog), nullptr);
                // Opened from the window, the dialog has the window as its parent.
                EXPECT_EQ(dialog.parentWidget(), &window);
                ++dialogs_seen;
                Control<QSlider>(dialog, 1031)->setValue(60);
                Control<QPushButton>(dialog, 2)->click();
            });
            Control<QPushButton>(window, 1030)->click();
            // What the window holds after Cancel must be what it held before.
            after_cancel = window.AdvOptions();
            advtest::WhileModal([&](QWidget& dialog) {
                ++dialogs_seen;
                // What the window holds is what the dialog shows.
                EXPECT_EQ(Control<QSlider>(dialog, 1031)->value(), before.SmoothingLevel);
                EXPECT_TRUE(Control<QPushButton>(dialog, 1117)->isEnabled());
                Control<QSlider>(dialog, 1031)->setValue(60);
                Control<QCheckBox>(dialog, 1100)->click();
                ClickOk(dialog);
            });
            Control<QPushButton>(window, 1030)->click();
            after_ok = window.AdvOptions();
            // Closing the window ends Run, after both dialogs have been handled.
            window.close();
        });
    });
    // Run returns 0 after a normal close.
    EXPECT_EQ(app.Run({QStringLiteral("tessavo")}), 0);
    EXPECT_EQ(dialogs_seen, 2);
    // The mask bit is read as on, a flag as 0 or 1.
    EXPECT_EQ(before.SimdEnabled, (engine::SimdFlags{1, 1, 1, 0}));
    ExpectSameSettings(after_cancel, before);
    engine::AdvOptionSettings expected = before;
    expected.SmoothingLevel = 60;
    // Clicking 1100 toggled ForceBaseline; the slider gave 60.
    expected.ForceBaseline = !before.ForceBaseline;
    ExpectSameSettings(after_ok, expected);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(AdvancedSettings, TheShrinkOptionsAreSavedAndLoadedWithTheOtherSettings) {
    const testsupport::PluginFolders folders;
    // A settings file of the test's own in the current directory, where the program then keeps it.
    const std::string settings_file = folders.Current() + "/Tessavo.ini";
    // A file with a single Option key; the shrink options are absent, so the first start takes
    // their defaults.
    testsupport::WriteText(settings_file, "[Option]\nToolTip=0\n");
    // Runs the program once; `act` works on the advanced settings dialog that button 1030 opens
    // and reports what the window held before it.
    const auto run_program = [&](const std::function<void(QWidget&)>& act, engine::OptionSettings& options_seen) {
        ui::Application app;
        app.SetMessageBoxes(&boxes);
        app.SetMainWindowReady([&](ui::MainWindow& window) {
            QTimer::singleShot(0, &window, [&] {
                // What the window held before the dialog was opened.
                options_seen = window.Options();
                advtest::WhileModal(act);
                Control<QPushButton>(window, 1030)->click();
                window.close();
            });
        });
        EXPECT_EQ(app.Run({QStringLiteral("tessavo")}), 0);
    };

    engine::OptionSettings first_start;
    run_program(
        [](QWidget& dialog) {
            ShrinkBox(dialog)->click();
            Type(ShrinkQualityBox(dialog), QStringLiteral("60"));
            Control<QSlider>(dialog, 1031)->setValue(30);
            ClickOk(dialog);
        },
        first_start);
    // The first start had shrinking off at the default quality, read before the dialog changed
    // them.
    EXPECT_EQ(first_start.ShrinkToFit, 0);
    EXPECT_EQ(first_start.ShrinkQuality, engine::kDefaultShrinkQuality);
    // The saved file, read by section and key after the first run.
    const uitest::IniSections saved = uitest::ReadIni(settings_file);
    ASSERT_EQ(saved.count("Option"), 1u);
    ASSERT_EQ(saved.count("AdvOption"), 1u);
    EXPECT_EQ(saved.at("Option").at("ShrinkToFit"), "1");
    EXPECT_EQ(saved.at("Option").at("ShrinkQuality"), "60");
    // The smoothing level lands in the AdvOption section beside the shrink options in Option.
    EXPECT_EQ(saved.at("AdvOption").at("SmoothingLevel"), "30");

    // The next start holds them and the dialog shows them.
    engine::OptionSettings second_start;
    bool shown_ticked = false;
    QString shown_quality;
    bool quality_enabled = false;
    run_program(
        [&](QWidget& dialog) {
            shown_ticked = ShrinkBox(dialog)->isChecked();
            shown_quality = ShrinkQualityBox(dialog)->text();
            quality_enabled = ShrinkQualityBox(dialog)->isEnabled();
            // キャンセル, so this run only looks at what was loaded.
            Control<QPushButton>(dialog, 2)->click();
        },
        second_start);
    EXPECT_EQ(second_start.ShrinkToFit, 1);
    EXPECT_EQ(second_start.ShrinkQuality, 60);
    EXPECT_TRUE(shown_ticked);
    EXPECT_EQ(shown_quality, QStringLiteral("60"));
    // Loaded with shrinking on, the quality box opens enabled.
    EXPECT_TRUE(quality_enabled);
    EXPECT_TRUE(recorder.Messages().empty());
}

}  // namespace
