#pragma once
// AdvancedSettingsDialog (template 104, "高度な設定"): the advanced options on a working copy. The main window
// hands in a copy of its AdvOptionSettings and of the two shrink-to-fit options and the language of its
// OptionSettings,
// and takes Settings() and Options() back only when exec() returns Accepted; "キャンセル", Escape and
// the close box leave the copies unread.

#include <QDialog>
#include <array>

#include "engine/settings.h"
#include "ui/qt_platform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace inputs {
class SusiePluginHost;
}

namespace ui {

class DialogBuilder;

class AdvancedSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Ids of the quantisation grid: kFirstGridId + 8 * row + column.
    static constexpr int kFirstGridId = 1036;
    static constexpr const char* kSamplingQuestion =
        QT_TRANSLATE_NOOP("AdvancedSettingsDialog",
                          "現在のダウンサンプリング設定では正しく処理を行えない可能性があります\nこのまま続行しますか");
    static constexpr const char* kResetLuminanceQuestion =
        QT_TRANSLATE_NOOP("AdvancedSettingsDialog", "輝度信号用量子化テーブルをリセットします");
    static constexpr const char* kResetChrominanceQuestion =
        QT_TRANSLATE_NOOP("AdvancedSettingsDialog", "色差信号用量子化テーブルをリセットします");
    static constexpr const char* kRestartNotice =
        QT_TRANSLATE_NOOP("AdvancedSettingsDialog", "この設定の変更はTessavo再起動後に有効になります");
    static constexpr const char* kShrinkQualityRange =
        QT_TRANSLATE_NOOP("AdvancedSettingsDialog", "縮小時の品質には1～100の値を指定してください");
    // Controls of our own below the template's two columns.
    static constexpr int kShrinkToFitId = 1119;
    static constexpr int kShrinkQualityId = 1120;
    // For a folder or several files, the target size is the budget of all their outputs together.
    static constexpr int kTotalSizeTargetId = 1121;
    // The windows' language (our own, beside OK): automatic, Japanese, English, then any other
    // catalogue built in.
    static constexpr int kLanguageId = 1122;

    // `options` gives the shrink-to-fit choice and its quality, the set's budget choice and the
    // language, the only options of the main window's record that the dialog edits. `host` may be
    // null: the plug-in list then shows no plug-in. `boxes` shows the dialog's questions.
    AdvancedSettingsDialog(const engine::AdvOptionSettings& settings, const engine::OptionSettings& options,
                           const inputs::SusiePluginHost* host, WindowMessageBoxes& boxes, QWidget* parent = nullptr);
    ~AdvancedSettingsDialog() override;

    // The working copies; after an accepted run they hold every value of the dialog. Of Options()
    // only ShrinkToFit, ShrinkQuality, TotalSizeTarget and Language are the dialog's; the rest is what
    // came in.
    const engine::AdvOptionSettings& Settings() const { return settings_; }
    const engine::OptionSettings& Options() const { return options_; }
    // 1 when the six subsampling choices can be coded, 0 when OK has to ask first.
    int32_t SamplingSafe() const { return sampling_safe_; }

public slots:
    // OK: refuses a shrink quality outside 1 to 100 while shrinking is chosen, asks about an
    // unsafe subsampling, then stores every value and closes. After a refusal or "いいえ" the
    // dialog stays open and nothing is stored.
    void accept() override;

private:
    void Build();
    void BuildTablesColumn(DialogBuilder& build);
    void BuildOptionsColumn(DialogBuilder& build);
    void BuildShrinkRow(DialogBuilder& build);
    void BuildLanguageChoice(DialogBuilder& build, int row);
    void OnInitDialog();
    void ApplyTableEnableRule();
    void ApplyShrinkEnableRule();
    void OnTableTypeChanged(int index);
    void OnTrackbarMoved(int position);
    void EvaluateSamplingRule();
    void OnReset();
    void OnSusieOptionClicked();
    void OnSusieList();
    void FillGrid(const engine::QuantTable& table);
    void ReadGrid(engine::QuantTable& table) const;
    engine::QuantTable& ShownTable();

    engine::AdvOptionSettings settings_;
    engine::OptionSettings options_;
    const inputs::SusiePluginHost* host_;
    WindowMessageBoxes& boxes_;
    engine::QuantTable luminance_{};
    engine::QuantTable chrominance_{};
    // The table the grid holds; edits are read back into it before the grid shows another one.
    bool chrominance_shown_ = false;
    int32_t sampling_safe_ = 0;

    QComboBox* precision_ = nullptr;             // 1028
    QSlider* trackbar_ = nullptr;                // 1031
    QLineEdit* readout_ = nullptr;               // 1032
    QCheckBox* custom_table_ = nullptr;          // 1033
    QComboBox* table_type_ = nullptr;            // 1035
    std::array<QLineEdit*, 64> grid_{};          // 1036 to 1099
    QPushButton* reset_ = nullptr;               // 1114
    QCheckBox* force_baseline_ = nullptr;        // 1100
    std::array<QComboBox*, 6> sampling_{};       // 1101 to 1106: Y h, v, Cb h, v, Cr h, v
    std::array<QCheckBox*, 4> simd_{};           // 1108 to 1111: MMX, SSE, SSE2, 3D Now!
    QCheckBox* no_error_message_ = nullptr;      // 1112
    QCheckBox* not_use_susie_ = nullptr;         // 1113
    QCheckBox* not_search_registry_ = nullptr;   // 1118
    QPushButton* susie_list_ = nullptr;          // 1117
    QCheckBox* shrink_to_fit_ = nullptr;         // 1119
    QLineEdit* shrink_quality_ = nullptr;        // 1120
    QCheckBox* total_size_target_ = nullptr;     // 1121
    QComboBox* language_ = nullptr;              // 1122
};

// Runs the dialog on copies of `settings` and of the shrink-to-fit options of `options`, and copies
// the results back when it is accepted. True when it was.
bool EditAdvancedSettings(engine::AdvOptionSettings& settings, engine::OptionSettings& options,
                          const inputs::SusiePluginHost* host, WindowMessageBoxes& boxes, QWidget* parent);

// The value of a grid box: its leading decimal digits (saturating at the largest 32-bit number);
// 0 for an empty box or one that starts with anything else.
int32_t GridEntryValue(const QString& text);

}  // namespace ui
