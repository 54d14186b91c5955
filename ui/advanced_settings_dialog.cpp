#include "ui/advanced_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <limits>
#include <optional>

#include "platform/message_boxes.h"
#include "ui/dialog_layout.h"
#include "ui/multiline_check_box.h"
#include "ui/plugin_list_dialog.h"
#include "ui/translations.h"

namespace ui {
namespace {

constexpr const char* kTemplateFont = "ＭＳ Ｐゴシック";
constexpr int kTemplatePoints = 9;

// Built when a dialog is, in the language in use then.
QStringList PrecisionItems() {
    return {
        Tr("AdvancedSettingsDialog", "超高精度 (超低速)"),
        Tr("AdvancedSettingsDialog", "高精度 (低速)"),
        Tr("AdvancedSettingsDialog", "低精度 (高速)"),
    };
}
QStringList TableItems() {
    return {
        Tr("AdvancedSettingsDialog", "輝度信号用量子化テーブル"),
        Tr("AdvancedSettingsDialog", "色差信号用量子化テーブル"),
    };
}
// A sampling list offers every factor libjpeg takes, 1 to 4.
QStringList FactorItems() {
    QStringList items;
    for (int32_t factor = engine::kSamplingFactorRange.lowest; factor <= engine::kSamplingFactorRange.highest; ++factor) {
        items << QString::number(factor);
    }
    return items;
}

// The first item of 1035 is the luminance table; any other selection, none included, is the
// chrominance one.
bool IsChrominance(int selection) { return selection != 0; }

// A list's selection for a setting value of 1 to 4; none for any other value.
int FactorSelection(int32_t value) {
    return engine::kSamplingFactorRange.Holds(value) ? value - engine::kSamplingFactorRange.lowest : -1;
}

// The factor of a list's selection; none selected gives 0.
int32_t SelectedFactor(const QComboBox* list) {
    return list->currentIndex() < 0 ? 0 : list->currentIndex() + engine::kSamplingFactorRange.lowest;
}

// The shrink quality in its box, when it is a number from 1 to 100.
std::optional<int32_t> ShrinkQualityIn(const QLineEdit* box) {
    bool ok = false;
    const int value = box->text().trimmed().toInt(&ok);
    if (!ok || !engine::kShrinkQualityRange.Holds(value)) return std::nullopt;
    return value;
}

// Twelve units hold three digits of the template's font, whose digits are half a character wide,
// but not of every font that stands in for it. The steps must be readable whole, so the grid boxes
// give up the inner margin a line edit keeps on either side of its text (two pixels), and where
// that is not enough they take the largest smaller size at which three digits fit.
constexpr int kLineEditInnerMargin = 2;
constexpr int kSmallestGridPixelSize = 8;

void CompactGridBox(QLineEdit* box) {
    box->setTextMargins(-kLineEditInnerMargin, 0, -kLineEditInnerMargin, 0);
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    const int room = box->width() - 2 * frame;
    QFont font = box->font();
    while (QFontMetrics(font).horizontalAdvance(QStringLiteral("000")) > room &&
           font.pixelSize() > kSmallestGridPixelSize) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    box->setFont(font);
}

}  // namespace

int32_t GridEntryValue(const QString& text) {
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

AdvancedSettingsDialog::AdvancedSettingsDialog(const engine::AdvOptionSettings& settings,
                                               const engine::OptionSettings& options,
                                               const inputs::SusiePluginHost* host, WindowMessageBoxes& boxes,
                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      options_(options),
      host_(host),
      boxes_(boxes) {
    setWindowTitle(Tr("AdvancedSettingsDialog", "高度な設定"));
    Build();
    OnInitDialog();
    // Connected only now: filling the controls above is no user's choice.
    connect(custom_table_, &QCheckBox::toggled, this, &AdvancedSettingsDialog::ApplyTableEnableRule);
    connect(table_type_, &QComboBox::currentIndexChanged, this, &AdvancedSettingsDialog::OnTableTypeChanged);
    connect(trackbar_, &QSlider::valueChanged, this, &AdvancedSettingsDialog::OnTrackbarMoved);
    for (QComboBox* list : sampling_) {
        connect(list, &QComboBox::currentIndexChanged, this, &AdvancedSettingsDialog::EvaluateSamplingRule);
    }
    connect(reset_, &QPushButton::clicked, this, &AdvancedSettingsDialog::OnReset);
    connect(not_use_susie_, &QCheckBox::clicked, this, &AdvancedSettingsDialog::OnSusieOptionClicked);
    connect(not_search_registry_, &QCheckBox::clicked, this, &AdvancedSettingsDialog::OnSusieOptionClicked);
    connect(susie_list_, &QPushButton::clicked, this, &AdvancedSettingsDialog::OnSusieList);
    connect(shrink_to_fit_, &QCheckBox::toggled, this, &AdvancedSettingsDialog::ApplyShrinkEnableRule);
}

AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

void AdvancedSettingsDialog::Build() {
    // The template's 311 x 279 units, grown at the bottom by two rows of our own (shrinking to
    // fit, and the target as the budget of a set): the two columns stay where they were, OK and
    // キャンセル move down to stay at the bottom.
    constexpr int kShrinkRow = 36;
    DialogBuilder build(this, 311, 279 + kShrinkRow, DialogFont(QString::fromUtf8(kTemplateFont), kTemplatePoints));
    BuildTablesColumn(build);
    BuildOptionsColumn(build);
    BuildShrinkRow(build);
    BuildLanguageChoice(build, 258 + kShrinkRow);
    auto* ok = build.Button(1, QStringLiteral("OK"), {192, 258 + kShrinkRow, 50, 16}, true);
    auto* cancel = build.Button(2, Tr("AdvancedSettingsDialog", "キャンセル"), {252, 258 + kShrinkRow, 50, 16});
    build.Finish();

    connect(ok, &QPushButton::clicked, this, &AdvancedSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AdvancedSettingsDialog::reject);
}

// The left column: the quantisation tables, then the subsampling.
void AdvancedSettingsDialog::BuildTablesColumn(DialogBuilder& build) {
    using B = DialogBuilder;
    build.GroupBox(Tr("AdvancedSettingsDialog", "DCT係数量子化テーブル"), {6, 6, 120, 174});
    custom_table_ = build.CheckBox(1033, Tr("AdvancedSettingsDialog", "テーブル値を変更する"), {14, 20, 104, 10});
    table_type_ = build.DropDownList(1035, {14, 34, 104, 60}, TableItems());
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            grid_[row * 8 + column] = build.Edit(kFirstGridId + 8 * row + column,
                                                 {18 + 12 * column, 52 + 12 * row, 12, 12},
                                                 B::kEditDigitsOnly | B::kEditRightAligned);
            CompactGridBox(grid_[row * 8 + column]);
        }
    }
    reset_ = build.Button(1114, Tr("AdvancedSettingsDialog", "リセット"), {41, 158, 50, 14});

    build.GroupBox(Tr("AdvancedSettingsDialog", "ダウンサンプリング"), {6, 186, 120, 66});
    const char* components[3] = {"Y", "Cb", "Cr"};
    for (int component = 0; component < 3; ++component) {
        const int y = 200 + 16 * component;
        build.Label(QString::fromLatin1(components[component]), {22, y + 3, 12, 8});
        sampling_[2 * component] = build.DropDownList(1101 + 2 * component, {38, y, 30, 60}, FactorItems());
        build.Label(QStringLiteral("x"), {72, y + 3, 6, 8}, Qt::AlignHCenter);
        sampling_[2 * component + 1] = build.DropDownList(1102 + 2 * component, {82, y, 30, 60}, FactorItems());
    }
}

// The right column: SIMD, precision, smoothing and the other options.
void AdvancedSettingsDialog::BuildOptionsColumn(DialogBuilder& build) {
    using B = DialogBuilder;
    build.GroupBox(Tr("AdvancedSettingsDialog", "使用するSIMD命令"), {132, 6, 174, 36});
    simd_[0] = build.CheckBox(1108, QStringLiteral("MMX"), {142, 22, 34, 10});
    simd_[1] = build.CheckBox(1109, QStringLiteral("SSE"), {182, 22, 30, 10});
    simd_[2] = build.CheckBox(1110, QStringLiteral("SSE2"), {218, 22, 34, 10});
    simd_[3] = build.CheckBox(1111, QStringLiteral("3D Now!"), {258, 22, 42, 10});

    build.GroupBox(Tr("AdvancedSettingsDialog", "圧縮アルゴリズムの精度"), {132, 48, 174, 42});
    precision_ = build.DropDownList(1028, {142, 64, 154, 60}, QStringList{});

    build.GroupBox(Tr("AdvancedSettingsDialog", "スムージング"), {132, 96, 174, 54});
    build.Label(Tr("AdvancedSettingsDialog", "強さ"), {142, 110, 18, 8});
    trackbar_ = build.Place(new QSlider(Qt::Horizontal), 1031, {162, 106, 136, 16});
    build.Label(Tr("AdvancedSettingsDialog", "0 (無効)"), {164, 123, 34, 8});
    build.Label(QStringLiteral("100"), {278, 123, 16, 8}, Qt::AlignRight);
    readout_ = build.Edit(1032, {190, 134, 80, 12}, B::kEditReadOnly);
    readout_->setAlignment(Qt::AlignCenter);

    build.GroupBox(Tr("AdvancedSettingsDialog", "その他"), {132, 156, 174, 96});
    force_baseline_ =
        build.CheckBox(1100, Tr("AdvancedSettingsDialog", "生成されるJpegの互換性を高める"), {142, 168, 158, 10});
    no_error_message_ = build.CheckBox(
        1112, Tr("AdvancedSettingsDialog", "Jpeg圧縮処理中のエラーメッセージを無効にする"), {142, 182, 158, 10});
    not_use_susie_ = build.CheckBox(1113, Tr("AdvancedSettingsDialog", "画像の展開にSusieプラグインを利用しない"),
                                    {142, 196, 158, 10});
    not_search_registry_ = build.Place(
        new MultilineCheckBox(Tr("AdvancedSettingsDialog", "TessavoのフォルダのみをSusieプラグインの検索対象とする")),
        1118, {142, 210, 158, 18});
    susie_list_ = build.Button(1117, Tr("AdvancedSettingsDialog", "Susieプラグインの設定"), {142, 232, 96, 14});
}

// At the left of OK: the windows' language, which takes effect at the next start.
void AdvancedSettingsDialog::BuildLanguageChoice(DialogBuilder& build, int row) {
    build.Label(Tr("AdvancedSettingsDialog", "表示言語"), {14, row + 3, 40, 8});
    language_ = build.DropDownList(kLanguageId, {58, row, 84, 50},
                                   {Tr("AdvancedSettingsDialog", "自動"), Tr("AdvancedSettingsDialog", "日本語"),
                                    Tr("AdvancedSettingsDialog", "英語")});
    language_->setItemData(0, QStringLiteral("auto"));
    language_->setItemData(1, QLatin1String(translations::kJapanese));
    language_->setItemData(2, QLatin1String(translations::kEnglish));
    // A language a translator added is offered by its own name.
    for (const std::string& catalogue : translations::CatalogueCodes()) {
        if (catalogue == translations::kEnglish) continue;
        const QString code = QString::fromStdString(catalogue);
        language_->addItem(QLocale(code).nativeLanguageName(), code);
    }
    const int chosen = language_->findData(QString::fromStdString(options_.Language));
    language_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    connect(language_, &QComboBox::activated, this, [this] {
        boxes_.Show(this, {messages::Tr("AdvancedSettingsDialog", kRestartNotice), platform::kAppTitle,
                           platform::kInformationStyle});
    });
}

// Below both columns: shrinking a picture that no quality brings under the target.
void AdvancedSettingsDialog::BuildShrinkRow(DialogBuilder& build) {
    using B = DialogBuilder;
    shrink_to_fit_ = build.CheckBox(
        kShrinkToFitId, Tr("AdvancedSettingsDialog", "目的サイズに収まらない場合は画像を縮小する"), {14, 261, 180, 10});
    // The quality at the right, its "%" ending where キャンセル below it ends.
    build.Label(Tr("AdvancedSettingsDialog", "縮小時の品質"), {220, 262, 46, 8});
    shrink_quality_ = build.Edit(kShrinkQualityId, {270, 259, 19, 14}, B::kEditDigitsOnly | B::kEditRightAligned);
    shrink_quality_->setMaxLength(3);
    build.Label(QStringLiteral("%"), {294, 262, 8, 8});
    total_size_target_ =
        build.CheckBox(kTotalSizeTargetId, Tr("AdvancedSettingsDialog", "合計サイズを目的サイズにする"), {14, 276, 180, 10});
}

void AdvancedSettingsDialog::OnInitDialog() {
    // Precision.
    const QStringList precision_items = PrecisionItems();
    for (int i = 0; i < precision_items.size(); ++i) precision_->insertItem(i, precision_items[i]);
    precision_->setCurrentIndex(
        settings_.DCTMethod >= 0 && settings_.DCTMethod < precision_items.size() ? settings_.DCTMethod : -1);
    // Smoothing: the trackbar and its read-out.
    trackbar_->setRange(engine::kSmoothingRange.lowest, engine::kSmoothingRange.highest);
    trackbar_->setTickPosition(QSlider::TicksBelow);
    trackbar_->setTickInterval(1);
    trackbar_->setSingleStep(1);
    trackbar_->setPageStep(20);
    trackbar_->setValue(settings_.SmoothingLevel);
    readout_->setText(Tr("AdvancedSettingsDialog", "現在値 : %1").arg(settings_.SmoothingLevel));
    // Custom tables and the table shown.
    custom_table_->setChecked(settings_.CustomQuantizerTable);
    table_type_->setCurrentIndex(settings_.QuantizerTableType == engine::kLuminanceTable ||
                                         settings_.QuantizerTableType == engine::kChrominanceTable
                                     ? settings_.QuantizerTableType
                                     : -1);
    // Working copies of the tables, which the grid edits until OK stores them.
    luminance_ = settings_.QuantizerTableY;
    chrominance_ = settings_.QuantizerTableCbCr;
    // The table controls take input only while custom tables are chosen.
    ApplyTableEnableRule();
    // The grid shows the table chosen in the list.
    chrominance_shown_ = IsChrominance(table_type_->currentIndex());
    FillGrid(ShownTable());
    // Baseline and subsampling.
    force_baseline_->setChecked(settings_.ForceBaseline);
    const engine::SamplingFactors* factors[3] = {&settings_.DownsamplingY, &settings_.DownsamplingCb,
                                                 &settings_.DownsamplingCr};
    for (int component = 0; component < 3; ++component) {
        sampling_[2 * component]->setCurrentIndex(FactorSelection(factors[component]->h));
        sampling_[2 * component + 1]->setCurrentIndex(FactorSelection(factors[component]->v));
    }
    // Whether libjpeg can code the subsampling shown; OK asks before it stores one that it cannot.
    sampling_safe_ = 0;
    EvaluateSamplingRule();
    // SIMD sets as stored, every box free to switch: libjpeg-turbo picks its own instructions, so
    // the choice is only kept for the settings file.
    const bool enabled[4] = {settings_.SimdEnabled.MMX, settings_.SimdEnabled.SSE, settings_.SimdEnabled.SSE2,
                             settings_.SimdEnabled.ThreeDNow};
    for (int set = 0; set < 4; ++set) {
        simd_[set]->setChecked(enabled[set]);
    }
    // The plug-in and message options.
    no_error_message_->setChecked(settings_.NoErrorMessage);
    not_use_susie_->setChecked(settings_.NotUseSusie);
    not_search_registry_->setChecked(settings_.NotSearchRegistry);
    // The plug-ins were loaded (or not) at start-up; 1113 clicked now does not change that.
    susie_list_->setEnabled(!settings_.NotUseSusie);
    // Shrinking to fit, and its quality, which counts only while shrinking is chosen.
    shrink_to_fit_->setChecked(options_.ShrinkToFit);
    shrink_quality_->setText(QString::number(options_.ShrinkQuality));
    ApplyShrinkEnableRule();
    total_size_target_->setChecked(options_.TotalSizeTarget);
}

void AdvancedSettingsDialog::ApplyShrinkEnableRule() { shrink_quality_->setEnabled(shrink_to_fit_->isChecked()); }

void AdvancedSettingsDialog::ApplyTableEnableRule() {
    // The values stay while the grid is greyed out, and OK still stores them.
    const bool enabled = custom_table_->isChecked();
    table_type_->setEnabled(enabled);
    reset_->setEnabled(enabled);
    for (QLineEdit* edit : grid_) edit->setEnabled(enabled);
}

engine::QuantTable& AdvancedSettingsDialog::ShownTable() { return chrominance_shown_ ? chrominance_ : luminance_; }

void AdvancedSettingsDialog::FillGrid(const engine::QuantTable& table) {
    for (size_t i = 0; i < grid_.size(); ++i) {
        grid_[i]->setText(QString::number(table[i]));
        // A number longer than its box shows its first digits.
        grid_[i]->setCursorPosition(0);
    }
}

void AdvancedSettingsDialog::ReadGrid(engine::QuantTable& table) const {
    // Held as the settings file holds them, so that what OK stores is what the next start reads.
    for (size_t i = 0; i < grid_.size(); ++i) table[i] = engine::kQuantStepRange.Clamp(GridEntryValue(grid_[i]->text()));
}

void AdvancedSettingsDialog::OnTableTypeChanged(int index) {
    // The grid's values belong to the table it has shown so far. Keeping track of that table,
    // rather than inferring it from the new selection, means that a selection which lands on the
    // table already shown can never copy one table's values into the other.
    const bool chrominance = IsChrominance(index);
    if (chrominance == chrominance_shown_) return;
    ReadGrid(ShownTable());
    chrominance_shown_ = chrominance;
    FillGrid(ShownTable());
}

void AdvancedSettingsDialog::OnTrackbarMoved(int position) {
    readout_->setText(Tr("AdvancedSettingsDialog", "現在値 : %1").arg(position));
}

void AdvancedSettingsDialog::EvaluateSamplingRule() {
    // libjpeg cannot code a factor of 3 with the others, and refuses more than ten blocks per MCU.
    int sum = 0;
    bool three = false;
    for (const QComboBox* list : sampling_) {
        const int value = SelectedFactor(list);
        sum += value;
        if (value == 3) three = true;
    }
    sampling_safe_ = (three || sum > 10) ? 0 : 1;
}

void AdvancedSettingsDialog::OnReset() {
    const bool chrominance = IsChrominance(table_type_->currentIndex());
    const char* question = chrominance ? kResetChrominanceQuestion : kResetLuminanceQuestion;
    const platform::MessageAnswer answer =
        boxes_.Show(this, {messages::Tr("AdvancedSettingsDialog", question),
                           platform::kAppTitle,
                           {platform::MessageIcon::Warning, platform::MessageButtons::OkCancel, false}});
    if (answer != platform::MessageAnswer::Ok) return;
    engine::QuantTable& table = chrominance ? chrominance_ : luminance_;
    table = chrominance ? engine::kDefaultQuantizerTableCbCr : engine::kDefaultQuantizerTableY;
    FillGrid(table);
}

void AdvancedSettingsDialog::OnSusieOptionClicked() {
    // The plug-ins are loaded once, at start-up.
    boxes_.Show(this, {messages::Tr("AdvancedSettingsDialog", kRestartNotice), platform::kAppTitle,
                       platform::kInformationStyle});
}

void AdvancedSettingsDialog::OnSusieList() {
    PluginListDialog list(host_, this);
    list.exec();
}

void AdvancedSettingsDialog::accept() {
    // A quality that cannot be used is refused before anything is asked or stored. While
    // shrinking is not chosen the greyed box cannot be corrected, so it is not looked at.
    const std::optional<int32_t> shrink_quality = ShrinkQualityIn(shrink_quality_);
    if (shrink_to_fit_->isChecked() && !shrink_quality) {
        boxes_.Show(this, {messages::Tr("AdvancedSettingsDialog", kShrinkQualityRange), platform::kAppTitle,
                           platform::kWarningStyle});
        shrink_quality_->setFocus();
        shrink_quality_->selectAll();
        return;
    }
    if (sampling_safe_ == 0) {
        const platform::MessageAnswer answer =
            boxes_.Show(this, {messages::Tr("AdvancedSettingsDialog", kSamplingQuestion),
                               platform::kAppTitle,
                               {platform::MessageIcon::Question, platform::MessageButtons::YesNo, false}});
        if (answer == platform::MessageAnswer::No) return;
    }
    // No selection (a value that named no item at opening) is stored as -1.
    settings_.DCTMethod = static_cast<engine::DctMethodIndex>(precision_->currentIndex());
    settings_.SmoothingLevel = trackbar_->value();
    settings_.CustomQuantizerTable = custom_table_->isChecked();
    settings_.QuantizerTableType = static_cast<engine::QuantizerTableIndex>(table_type_->currentIndex());
    settings_.ForceBaseline = force_baseline_->isChecked();

    ReadGrid(ShownTable());
    settings_.QuantizerTableY = luminance_;
    settings_.QuantizerTableCbCr = chrominance_;

    engine::SamplingFactors* factors[3] = {&settings_.DownsamplingY, &settings_.DownsamplingCb,
                                           &settings_.DownsamplingCr};
    for (int component = 0; component < 3; ++component) {
        factors[component]->h = SelectedFactor(sampling_[2 * component]);
        factors[component]->v = SelectedFactor(sampling_[2 * component + 1]);
    }

    settings_.SimdEnabled.MMX = simd_[0]->isChecked();
    settings_.SimdEnabled.SSE = simd_[1]->isChecked();
    settings_.SimdEnabled.SSE2 = simd_[2]->isChecked();
    settings_.SimdEnabled.ThreeDNow = simd_[3]->isChecked();

    settings_.NoErrorMessage = no_error_message_->isChecked();
    settings_.NotUseSusie = not_use_susie_->isChecked();
    settings_.NotSearchRegistry = not_search_registry_->isChecked();

    options_.ShrinkToFit = shrink_to_fit_->isChecked();
    // An unusable quality in the greyed box keeps the one that came in.
    if (shrink_quality) options_.ShrinkQuality = *shrink_quality;
    options_.TotalSizeTarget = total_size_target_->isChecked();
    options_.Language = language_->currentData().toString().toStdString();
    QDialog::accept();
}

bool EditAdvancedSettings(engine::AdvOptionSettings& settings, engine::OptionSettings& options,
                          const inputs::SusiePluginHost* host, WindowMessageBoxes& boxes, QWidget* parent) {
    AdvancedSettingsDialog dialog(settings, options, host, boxes, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    settings = dialog.Settings();
    options.ShrinkToFit = dialog.Options().ShrinkToFit;
    options.ShrinkQuality = dialog.Options().ShrinkQuality;
    options.TotalSizeTarget = dialog.Options().TotalSizeTarget;
    options.Language = dialog.Options().Language;
    return true;
}

}  // namespace ui
