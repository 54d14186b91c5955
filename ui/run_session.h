#pragma once
// One desktop run, from the start command until the main window takes input again. The session
// owns the run, the bridge that brings the run's calls to the GUI thread, and the status dialog;
// it shows the run's notices and the stop's box, and keeps the run's state as the window sees it.
// The main window is disabled from the start until the run has finished and its dialog has closed.
// A run of one picture tells its notices in boxes; a run of several (a folder, several files) runs
// unattended: what it tells about a picture is listed in the status dialog, which shows every
// picture's result at the end. A notice that ends the whole run is a box in either.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "pipeline/planning.h"
#include "pipeline/run.h"
#include "ui/qt_platform.h"

class QWidget;

namespace ui {

class RunBridge;
class StatusDialog;

class RunSession : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,      // no run: the window takes input
        Running,   // the run works and its dialog shows it
        Stopping,  // a stop was asked for and the run has not finished yet; the dialog closes once
                   // the stop's box (if any) is answered
        Ended,     // the run has finished and its dialog is still open
    };

    static constexpr const char* kStoppedMessage = QT_TRANSLATE_NOOP("StatusDialog", "処理を中止しました");

    // `window` is the main window: the status dialog stands above it, and it is disabled while a
    // run exists. `beep` is the system's information sound (may be empty).
    RunSession(QWidget& window, WindowMessageBoxes& boxes, std::function<void()> beep);
    // Only reached with a run when the window is torn down from outside: the run is told to stop,
    // a box it waits for is answered, and it is waited for before what it reads goes away.
    ~RunSession() override;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Starts a run that the window has planned and checked, and opens its status dialog with the
    // auto-close box as given. Does nothing unless idle.
    void Start(pipeline::RunPlan plan, const engine::OptionSettings& option, const engine::AdvOptionSettings& adv,
               pipeline::RunServices services, bool auto_close);

    State CurrentState() const { return state_; }
    bool Idle() const { return state_ == State::Idle; }
    // The run, from its start until it has finished and its dialog has closed.
    pipeline::Run* CurrentRun() const { return run_.get(); }
    // The status dialog while it is open.
    StatusDialog* Dialog() const { return status_; }
    // Whether the current (or last) run lists its pictures instead of showing boxes for them.
    bool ListsPictures() const { return lists_pictures_; }

signals:
    // The status dialog has closed, its auto-close box as the user left it.
    void dialogClosed(bool auto_close);

private:
    // Where the desktop program shows a run's notice: a box owned by the status dialog while it is
    // there, when the notice belongs to the run's window, else by no window.
    void ShowRunNotice(const pipeline::RunNotice& notice);
    void OpenStatusDialog(bool auto_close, const std::string& base_folder);
    // Whether the status dialog's read-outs are to be refreshed now: the run goes on, was not
    // asked to stop, and has measured something.
    bool Refreshing() const;
    void OnStopPressed();
    void OnClosePressed();
    void OnRunFinished(const pipeline::RunEnd& end);
    // After a stop (asked for, or a skipped single file): the stop's box when something was
    // measured, then the dialog closes.
    void EndAfterStop();
    void CloseStatusDialog();
    // The run is over once it has finished and its dialog has closed: the window takes input again.
    void EndRunWhenOver();

    QWidget& window_;
    WindowMessageBoxes& boxes_;
    std::function<void()> beep_;
    State state_ = State::Idle;
    std::unique_ptr<RunBridge> bridge_;
    std::unique_ptr<pipeline::Run> run_;
    StatusDialog* status_ = nullptr;
    bool lists_pictures_ = false;
    std::vector<pipeline::ImageOutcome> outcomes_;
    // What the read-outs are scaled by: the last measurement of the last run, kept so that a
    // second run's read-outs start at once.
    uint64_t full_quality_bytes_ = 0;
};

}  // namespace ui
