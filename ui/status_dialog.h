#pragma once
// StatusDialog (template 103): the progress of a run. Modeless; the main window opens it at the
// start of a run and closes it. While it is shown it reads the run's progress every 100 ms; its
// button asks for a stop, and once the run is over closes it; its check box says whether it
// closes by itself at the end of runs. A picture that is shrunk to fit says so under the output's
// bar. A run of several pictures also lists, under the output group, what it tells about each
// picture as it goes, and at its end every picture's result (those that missed the target first)
// and the counts.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/run_observer.h"
#include "pipeline/run_progress.h"

class QTreeWidget;

namespace ui {

class StatusDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRunningCaption = QT_TRANSLATE_NOOP("StatusDialog", "処理中...");
    static constexpr const char* kCompleteCaption = QT_TRANSLATE_NOOP("StatusDialog", "処理完了");
    static constexpr const char* kStopLabel = QT_TRANSLATE_NOOP("StatusDialog", "中止");
    static constexpr const char* kCloseLabel = QT_TRANSLATE_NOOP("StatusDialog", "閉じる");
    static constexpr int kRefreshMs = 100;
    // The line that tells the sizes of a picture shrunk to fit: a control of our own in the output
    // group's free room.
    static constexpr int kShrunkId = 1027;
    // The list of pictures and the line of counts under it, in a dialog that lists pictures.
    static constexpr int kPictureListId = 1028;
    static constexpr int kCountsId = 1029;
    // A set under one budget: its pictures, then its total against the budget and the common
    // quality, on a line of our own in the input group's free room.
    static constexpr int kSetId = 1030;
    enum Column { kFileColumn, kResultColumn, kQualityColumn, kSizeColumn, kDetailColumn };

    // `progress` gives the run's read-outs; `refreshing` says whether they are to be shown now
    // (the run has measured something, is going on and was not asked to stop). With
    // `lists_pictures` the dialog is taller and lists the pictures of the run; names in the list
    // are shown from `base_folder` on when they lie in it.
    StatusDialog(std::function<pipeline::RunProgress()> progress, std::function<bool()> refreshing,
                 bool lists_pictures = false, std::string base_folder = {});
    ~StatusDialog() override;

    void SetAutoClose(bool checked);
    bool AutoCloseChecked() const;
    // The read-outs from the run's progress: paths, target and current sizes, bars, quality, and
    // the sizes of the current picture when it is shrunk to fit.
    void UpdateStatusReadouts();
    // The end of the run: the button reads "閉じる"; the caption "処理完了", and the dialog comes
    // forward unless told otherwise (it would cover the box a stop shows above it).
    void ShowCloseLabel();
    void ShowComplete(bool come_forward = true);
    bool ShowsCloseLabel() const;

    // A notice about `report.path`, added to the list as it comes (a dialog that lists pictures).
    void AddNotice(const engine::Report& report);
    // The results of the run in place of its notices: those that missed the target first, then
    // the others, each group in the order of the inputs; and the counts under the list.
    void ShowResults(const std::vector<pipeline::ImageOutcome>& outcomes);
    bool ListsPictures() const { return pictures_ != nullptr; }

signals:
    // The button while it reads "中止".
    void stopRequested();
    // The button while it reads "閉じる".
    void closeRequested();

protected:
    // The dialog goes only when the main window closes it; Escape and the window's close do nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    // The read-outs refresh only while the dialog is shown: once the main window has closed it,
    // the dialog waits for its deletion without calling into a window that may be gone.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnButton();
    void OnTimer();
    QString ShownName(const std::string& path) const;

    std::function<pipeline::RunProgress()> progress_;
    std::function<bool()> refreshing_;
    QTimer timer_;
    QPushButton* button_ = nullptr;
    QLineEdit* source_ = nullptr;
    QProgressBar* target_bar_ = nullptr;
    QLineEdit* target_bytes_ = nullptr;
    QLineEdit* destination_ = nullptr;
    QProgressBar* current_bar_ = nullptr;
    QLineEdit* current_bytes_ = nullptr;
    QLineEdit* quality_ = nullptr;
    QLabel* shrunk_ = nullptr;
    QLabel* set_ = nullptr;
    QCheckBox* auto_close_ = nullptr;
    QTreeWidget* pictures_ = nullptr;
    QLabel* counts_ = nullptr;
    std::string base_folder_;
};

}  // namespace ui
