#include "messages/wording.h"
#include "ui/status_dialog.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>

#include "ui/dialog_layout.h"
#include "ui/qt_platform.h"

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

}  // namespace

StatusDialog::StatusDialog(std::function<pipeline::RunProgress()> progress, std::function<bool()> refreshing)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      progress_(std::move(progress)),
      refreshing_(std::move(refreshing)) {
    setWindowTitle(QString::fromUtf8(kRunningCaption));
    DialogBuilder build(this, 282, 165);
    using B = DialogBuilder;
    button_ = build.Button(1, QString::fromUtf8(kStopLabel), {216, 144, 50, 14}, true);
    build.GroupBox(QStringLiteral("入力画像"), {6, 6, 264, 54});
    source_ = build.Edit(1019, {18, 24, 241, 12}, B::kEditReadOnly);
    target_bar_ = build.ProgressBar(1022, {18, 36, 168, 12});
    target_bytes_ = build.Edit(1025, {192, 36, 72, 12}, B::kEditReadOnly);
    build.Label(QStringLiteral("↓　↓　↓"), {120, 66, 31, 8});
    build.GroupBox(QStringLiteral("出力画像"), {6, 78, 264, 60});
    destination_ = build.Edit(1020, {18, 96, 241, 12}, B::kEditReadOnly);
    current_bar_ = build.ProgressBar(1017, {18, 108, 168, 12});
    current_bytes_ = build.Edit(1026, {192, 108, 72, 12}, B::kEditReadOnly);
    build.Label(QStringLiteral("現在の品質"), {192, 120, 34, 8});
    quality_ = build.Edit(1018, {228, 120, 14, 12}, B::kEditReadOnly | B::kEditRightAligned);
    build.Label(QStringLiteral("%"), {246, 120, 8, 8});
    // Just under the output's bar, on the row of the quality; empty and hidden unless the picture is
    // shrunk.
    shrunk_ = build.Place(new QLabel, kShrunkId, {18, 121, 168, 8});
    shrunk_->setTextFormat(Qt::PlainText);
    shrunk_->hide();
    auto_close_ = build.CheckBox(1021, QStringLiteral("次回から処理が終了したら自動的にこのウインドウを閉じる"), {6, 150, 172, 10});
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

bool StatusDialog::ShowsCloseLabel() const { return button_->text() == QString::fromUtf8(kCloseLabel); }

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
    // Filled once the smaller size is found; the next picture starts without it.
    if (progress.shrunk_to.Empty()) {
        shrunk_->clear();
        shrunk_->hide();
    } else {
        shrunk_->setText(QStringLiteral("縮小 %1×%2 → %3×%4")
                             .arg(progress.shrunk_from.width)
                             .arg(progress.shrunk_from.height)
                             .arg(progress.shrunk_to.width)
                             .arg(progress.shrunk_to.height));
        shrunk_->show();
    }
}

void StatusDialog::ShowCloseLabel() { button_->setText(QString::fromUtf8(kCloseLabel)); }

void StatusDialog::ShowComplete(bool come_forward) {
    setWindowTitle(QString::fromUtf8(kCompleteCaption));
    if (!come_forward) return;
    raise();
    activateWindow();
}

}  // namespace ui
