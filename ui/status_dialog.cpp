#include "ui/status_dialog.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>
#include <QTreeWidget>
#include <algorithm>

#include "messages/outcomes.h"
#include "messages/sizes.h"
#include "messages/wording.h"
#include "ui/dialog_layout.h"
#include "ui/qt_platform.h"
#include "ui/translations.h"

namespace ui {
namespace {

QString Bytes(uint64_t count) { return QString::number(count) + QStringLiteral(" Byte"); }

// A bar's position: the value in hundredths of the full-quality size, full above 100. A scale of
// 0 (a full-quality size below 100 bytes) shows a full bar.
int BarPosition(uint64_t value, uint64_t scale) {
    if (scale == 0) return 100;
    const uint64_t position = value / scale;
    return position > 100 ? 100 : static_cast<int>(position);
}

// The room a list of pictures takes, in dialog units, between the output group and the button.
constexpr int kListRoom = 112;

QString ShrunkText(const pipeline::PictureSize& from, const pipeline::PictureSize& to) {
    return Tr("StatusDialog", "縮小 %1×%2 → %3×%4").arg(from.width).arg(from.height).arg(to.width).arg(to.height);
}

// The set's pictures: how many, and their size before the run.
QString SetPictures(const pipeline::RunProgress& progress) {
    return Tr("StatusDialog", "%1 枚 (%2)")
        .arg(progress.set_pictures)
        .arg(QString::fromStdString(messages::FormatByteCount(progress.set_input_bytes)));
}

// The set's line: its pictures while they are measured, then the total against the budget. The
// pictures leave the second form (they stay in its tip): with sizes of up to ten digits each, the
// line would no longer fit its place.
QString SetText(const pipeline::RunProgress& progress) {
    if (progress.set_total_bytes == 0) {
        return Tr("StatusDialog", "合計サイズ : %1 の共通の品質を探しています").arg(SetPictures(progress));
    }
    return Tr("StatusDialog", "合計 %1 / 目的サイズ %2  共通の品質 %3%")
        .arg(Bytes(progress.set_total_bytes), Bytes(progress.target_bytes))
        .arg(progress.set_quality);
}

// A message's first line for the list; the whole text is the row's tip.
QString FirstLine(const std::string& text) { return QString::fromStdString(text.substr(0, text.find('\n'))); }

}  // namespace

StatusDialog::StatusDialog(std::function<pipeline::RunProgress()> progress, std::function<bool()> refreshing,
                           bool lists_pictures, std::string base_folder)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      progress_(std::move(progress)),
      refreshing_(std::move(refreshing)),
      base_folder_(std::move(base_folder)) {
    setWindowTitle(Tr("StatusDialog", kRunningCaption));
    // The list goes between the output group and the button row, which moves down to make room.
    const int room = lists_pictures ? kListRoom : 0;
    DialogBuilder build(this, 282, 165 + room);
    using B = DialogBuilder;
    button_ = build.Button(1, Tr("StatusDialog", kStopLabel), {216, 144 + room, 50, 14}, true);
    build.GroupBox(Tr("StatusDialog", "入力画像"), {6, 6, 264, 54});
    source_ = build.Edit(1019, {18, 24, 241, 12}, B::kEditReadOnly);
    target_bar_ = build.ProgressBar(1022, {18, 36, 168, 12});
    target_bytes_ = build.Edit(1025, {192, 36, 72, 12}, B::kEditReadOnly);
    // Under the input's bar; empty and hidden unless the run is a set under one budget.
    set_ = build.Place(new QLabel, kSetId, {18, 49, 246, 8});
    set_->setTextFormat(Qt::PlainText);
    set_->hide();
    build.Label(Tr("StatusDialog", "↓　↓　↓"), {120, 66, 31, 8});
    build.GroupBox(Tr("StatusDialog", "出力画像"), {6, 78, 264, 60});
    destination_ = build.Edit(1020, {18, 96, 241, 12}, B::kEditReadOnly);
    current_bar_ = build.ProgressBar(1017, {18, 108, 168, 12});
    current_bytes_ = build.Edit(1026, {192, 108, 72, 12}, B::kEditReadOnly);
    build.Label(Tr("StatusDialog", "現在の品質"), {192, 120, 34, 8});
    quality_ = build.Edit(1018, {228, 120, 14, 12}, B::kEditReadOnly | B::kEditRightAligned);
    build.Label(QStringLiteral("%"), {246, 120, 8, 8});
    // Just under the output's bar, on the row of the quality; empty and hidden unless the picture is
    // shrunk.
    shrunk_ = build.Place(new QLabel, kShrunkId, {18, 121, 168, 8});
    shrunk_->setTextFormat(Qt::PlainText);
    shrunk_->hide();
    if (lists_pictures) {
        pictures_ = build.Place(new QTreeWidget, kPictureListId, {6, 142, 270, 100});
        pictures_->setRootIsDecorated(false);
        pictures_->setUniformRowHeights(true);
        pictures_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        pictures_->setHeaderLabels({Tr("StatusDialog", "ファイル"), Tr("StatusDialog", "結果"),
                                    Tr("StatusDialog", "品質"), Tr("StatusDialog", "サイズ"),
                                    Tr("StatusDialog", "内容")});
        pictures_->header()->setStretchLastSection(true);
        pictures_->header()->setSectionResizeMode(QHeaderView::Interactive);
        counts_ = build.Place(new QLabel, kCountsId, {6, 245, 270, 8});
        counts_->setTextFormat(Qt::PlainText);
    }
    auto_close_ = build.CheckBox(1021, Tr("StatusDialog", "次回から処理が終了したら自動的にこのウインドウを閉じる"),
                                 {6, 150 + room, 172, 10});
    build.Finish();

    connect(button_, &QPushButton::clicked, this, &StatusDialog::OnButton);
    connect(&timer_, &QTimer::timeout, this, &StatusDialog::OnTimer);
    timer_.setInterval(kRefreshMs);
}

StatusDialog::~StatusDialog() = default;

void StatusDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void StatusDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!timer_.isActive()) timer_.start();
}

void StatusDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    timer_.stop();
}

void StatusDialog::SetAutoClose(bool checked) { auto_close_->setChecked(checked); }

bool StatusDialog::AutoCloseChecked() const { return auto_close_->isChecked(); }

bool StatusDialog::ShowsCloseLabel() const { return button_->text() == Tr("StatusDialog", kCloseLabel); }

void StatusDialog::OnButton() {
    if (ShowsCloseLabel()) {
        emit closeRequested();
    } else {
        emit stopRequested();
    }
}

void StatusDialog::OnTimer() {
    // A tick already queued when the dialog was hidden.
    if (!isVisible()) return;
    if (refreshing_ && refreshing_()) UpdateStatusReadouts();
}

void StatusDialog::UpdateStatusReadouts() {
    const pipeline::RunProgress progress = progress_();
    const uint64_t scale = progress.full_quality_bytes / 100;

    target_bar_->setValue(BarPosition(progress.target_bytes, scale));
    target_bytes_->setText(Bytes(progress.target_bytes));
    source_->setText(ToQtPath(messages::ShownSource(progress.source)));
    destination_->setText(ToQtPath(progress.destination));
    current_bar_->setValue(BarPosition(progress.current_bytes, scale));
    quality_->setText(QString::number(progress.quality));
    current_bytes_->setText(Bytes(progress.current_bytes));
    if (progress.set) {
        // A set's read-outs are its own: the sum of its outputs at the quality reached.
        const uint64_t set_scale = progress.set_input_bytes / 100;
        target_bar_->setValue(BarPosition(progress.target_bytes, set_scale));
        current_bar_->setValue(BarPosition(progress.set_total_bytes, set_scale));
        current_bytes_->setText(Bytes(progress.set_total_bytes));
        quality_->setText(progress.set_total_bytes != 0 ? QString::number(progress.set_quality) : QString());
        set_->setText(SetText(progress));
        set_->setToolTip(SetPictures(progress));
        set_->show();
    }
    // Filled once the smaller size is found; the next picture starts without it.
    if (progress.shrunk_to.Empty()) {
        shrunk_->clear();
        shrunk_->hide();
    } else {
        shrunk_->setText(ShrunkText(progress.shrunk_from, progress.shrunk_to));
        shrunk_->show();
    }
}

QString StatusDialog::ShownName(const std::string& path) const {
    const std::string shown = messages::ShownSource(path);
    if (!base_folder_.empty() && shown.size() > base_folder_.size() + 1 && shown.starts_with(base_folder_) &&
        shown[base_folder_.size()] == '/') {
        return ToQtPath(shown.substr(base_folder_.size() + 1));
    }
    return ToQtPath(shown);
}

void StatusDialog::AddNotice(const engine::Report& report) {
    if (!pictures_) return;
    const std::string text = messages::Text(report);
    auto* row = new QTreeWidgetItem(pictures_);
    row->setText(kFileColumn, ShownName(report.path));
    row->setText(kDetailColumn, FirstLine(text));
    row->setToolTip(kDetailColumn, QString::fromStdString(text));
    pictures_->resizeColumnToContents(kFileColumn);
    pictures_->scrollToItem(row);
}

void StatusDialog::ShowResults(const std::vector<pipeline::ImageOutcome>& outcomes) {
    if (!pictures_) return;
    std::vector<const pipeline::ImageOutcome*> order;
    order.reserve(outcomes.size());
    for (const pipeline::ImageOutcome& outcome : outcomes) order.push_back(&outcome);
    std::stable_partition(order.begin(), order.end(),
                          [](const pipeline::ImageOutcome* outcome) { return messages::MissedTarget(outcome->status); });
    pictures_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(order.size()));
    using Status = pipeline::ImageOutcome::Status;
    for (const pipeline::ImageOutcome* outcome : order) {
        auto* row = new QTreeWidgetItem;
        row->setText(kFileColumn, ShownName(outcome->source));
        row->setText(kResultColumn, QString::fromStdString(messages::OutcomeWord(outcome->status)));
        const bool written = outcome->status == Status::Written || outcome->status == Status::WrittenOverTarget;
        if (written) row->setText(kQualityColumn, QString::number(outcome->quality));
        if (written || outcome->status == Status::Unchanged) {
            row->setText(kSizeColumn, QString::fromStdString(messages::FormatInUnit(outcome->size, outcome->report.unit)));
            row->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        row->setTextAlignment(kQualityColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (!outcome->shrunk_to.Empty()) {
            row->setText(kDetailColumn, ShrunkText(outcome->shrunk_from, outcome->shrunk_to));
        } else if (messages::MissedTarget(outcome->status)) {
            const std::string text = messages::Text(outcome->report);
            row->setText(kDetailColumn, FirstLine(text));
            row->setToolTip(kDetailColumn, QString::fromStdString(text));
        }
        rows.append(row);
    }
    pictures_->addTopLevelItems(rows);
    for (int column : {kFileColumn, kResultColumn, kQualityColumn, kSizeColumn}) pictures_->resizeColumnToContents(column);
    if (!rows.isEmpty()) pictures_->scrollToItem(rows.constFirst());
    counts_->setText(QString::fromStdString(messages::OutcomeCounts(outcomes)));
}

void StatusDialog::ShowCloseLabel() { button_->setText(Tr("StatusDialog", kCloseLabel)); }

void StatusDialog::ShowComplete(bool come_forward) {
    setWindowTitle(Tr("StatusDialog", kCompleteCaption));
    if (!come_forward) return;
    raise();
    activateWindow();
}

}  // namespace ui
