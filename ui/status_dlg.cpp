/*
 * Shows a job's progress in a modeless dialog by reading values straight out of the job's shared
 * context. UpdateStatusReadouts is the only reader and fills the paths, sizes, bars and quality.
 * The button and the auto-close check box do not act themselves: each posts a message to the main
 * window, which decides what happens. The button's caption chooses which message is sent, so
 * ShowCloseLabel changes what a press means.
 */
#include "ui/status_dlg.h"

#include <QCloseEvent>

#include "ui/dialog_layout.h"

namespace ui {
namespace {

QString Bytes(uint64_t count) { return QString::number(count) + QStringLiteral(" Byte"); }

// A bar's position: the value in hundredths of the full-quality size, full above 100. A scale of
// 0 (a full-quality size below 100 bytes) shows a full bar.
int BarPosition(uint64_t value, uint64_t scale) {
    if (scale == 0) return 100;
    // Example: a full-quality size of 250,000 gives a scale of 2,500, so 100,000 bytes shows 40
    // and 300,000 bytes gives 120, capped to 100.
    const uint64_t position = value / scale;
    return position > 100 ? 100 : static_cast<int>(position);
}

}  // namespace

CStatusDlg::CStatusDlg(platform::WindowHandle main_window, const engine::JobContext* context)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      main_window_(main_window),
      context_(context),
      window_(this) {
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
    auto_close_ = build.CheckBox(1021, QStringLiteral("次回から処理が終了したら自動的にこのウインドウを閉じる"), {6, 150, 172, 10});
    build.Finish();

    connect(button_, &QPushButton::clicked, this, &CStatusDlg::OnButton);
    // Each click posts the same message and carries no state, so the main window has to read
    // AutoCloseChecked to learn the box's state.
    connect(auto_close_, &QCheckBox::clicked, this,
            [this] { platform::PostMessage(main_window_, engine::WM_STATUS_AUTOCLOSE); });
}

CStatusDlg::~CStatusDlg() = default;

// The title bar's close does nothing, so the dialog stays until it is hidden or deleted from
// outside.
void CStatusDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void CStatusDlg::SetAutoClose(bool checked) { auto_close_->setChecked(checked); }

bool CStatusDlg::AutoCloseChecked() const { return auto_close_->isChecked(); }

void CStatusDlg::OnButton() {
    // This compares against the same constant that ShowCloseLabel sets, so the two must keep using
    // identical text for a press to be taken as close.
    const bool closing = button_->text() == QString::fromUtf8(kCloseLabel);
    platform::PostMessage(main_window_, closing ? engine::WM_STATUS_CLOSE_ACK : engine::WM_JOB_CANCEL);
}

void CStatusDlg::UpdateStatusReadouts() {
    // The context and its Image, Output and Paths are dereferenced without checks, so all of them
    // must be set before any refresh.
    const engine::ImageInfo& image = *context_->Image;
    const engine::OutputInfo& output = *context_->Output;
    // Each value is read once: the job thread goes on writing them meanwhile.
    const uint64_t full_quality = output.FullQualitySize.Load();
    const uint64_t exif = output.ExifSize.Load();
    const uint64_t stream_target = image.TargetSize.Load();
    const uint64_t current = output.CurrentSize.Load();
    const int32_t quality = output.Quality.Load();
    const uint64_t scale = full_quality / 100;

    // The shown target adds the Exif size to the stream's target; for example, 80,000 + 4,000
    // shows "84000 Byte".
    const uint64_t target = stream_target + exif;
    target_bar_->setValue(BarPosition(target, scale));
    target_bytes_->setText(Bytes(target));

    source_->setText(QString::fromStdString(engine::StripLongPathPrefix(context_->Paths->Get(engine::JobPaths::kSource))));
    destination_->setText(
        QString::fromStdString(engine::StripLongPathPrefix(context_->Paths->Get(engine::JobPaths::kDestination))));

    current_bar_->setValue(BarPosition(current, scale));
    quality_->setText(QString::number(quality));
    current_bytes_->setText(Bytes(current));
}

void CStatusDlg::ShowCloseLabel() { button_->setText(QString::fromUtf8(kCloseLabel)); }

// Unlike the caption change alone, this always raises and activates the dialog.
void CStatusDlg::ShowComplete() {
    setWindowTitle(QString::fromUtf8(kCompleteCaption));
    raise();
    activateWindow();
}

}  // namespace ui
