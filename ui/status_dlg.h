#pragma once
// CStatusDlg (template 103): the progress of a run. Modeless; it never talks to the job or
// monitor threads: its button and check box post to the main window, and the main window opens,
// updates and closes it in reaction to the run messages.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "engine/run_records.h"
#include "ui/qt_window.h"

namespace ui {

class CStatusDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRunningCaption = "処理中...";
    static constexpr const char* kCompleteCaption = "処理完了";
    static constexpr const char* kStopLabel = "中止";
    static constexpr const char* kCloseLabel = "閉じる";

    // `main_window` receives what the dialog posts; `context` is the main window's run records.
    CStatusDlg(platform::WindowHandle main_window, const engine::JobContext* context);
    ~CStatusDlg() override;

    platform::WindowHandle Handle() const { return window_.Handle(); }

    void SetAutoClose(bool checked);
    bool AutoCloseChecked() const;
    // The read-outs from the run records: paths, target and current sizes, bars, quality.
    void UpdateStatusReadouts();
    // The end of the run: the button reads "閉じる"; the caption "処理完了" and the dialog comes forward.
    void ShowCloseLabel();
    void ShowComplete();

protected:
    // The dialog goes only when the main window closes it; Escape and the window's close do nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void OnButton();

    platform::WindowHandle main_window_;
    const engine::JobContext* context_;
    PostedEventWindow window_;
    QPushButton* button_ = nullptr;
    QLineEdit* source_ = nullptr;
    QProgressBar* target_bar_ = nullptr;
    QLineEdit* target_bytes_ = nullptr;
    QLineEdit* destination_ = nullptr;
    QProgressBar* current_bar_ = nullptr;
    QLineEdit* current_bytes_ = nullptr;
    QLineEdit* quality_ = nullptr;
    QCheckBox* auto_close_ = nullptr;
};

}  // namespace ui
