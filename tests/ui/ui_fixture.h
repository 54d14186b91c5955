#pragma once
// What the desktop program's tests share: a temporary world (current directory, settings file,
// no registry plug-in folder), the boxes a person would answer (recorded, with the widget that
// owns each), scripted answers for the file dialogs and the folder browser, and waiting for the
// event loop to bring a condition about.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog_layout.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"

namespace uitest {

// Long enough for any run of these small pictures on a loaded machine; nothing waits this long
// unless something is broken.
inline constexpr int kPatienceMs = 60000;

// One turn of the event loop as the program's own loop makes it: what is pending is handled, and
// objects let go with deleteLater are deleted. processEvents alone never deletes them, so that a
// closed status dialog would live on, its timer calling into a window that a test has destroyed.
inline void TurnEventLoop() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns the event loop until `done` holds; false when it never did.
template <typename Predicate>
bool WaitUntil(Predicate done, int timeout_ms = kPatienceMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        TurnEventLoop();
    }
    return true;
}

// The desktop program's message boxes answered by a recorder in place of a person: each box is
// recorded with the widget that owns it (null for none), and whether it came on the GUI thread,
// where Qt shows its boxes.
class RecordingBoxes : public ui::WindowMessageBoxes {
public:
    explicit RecordingBoxes(testsupport::MessageRecorder& recorder) : recorder_(recorder) {}

    platform::MessageAnswer Show(QWidget* owner, const platform::Message& message) override;

    // While the next box with `text` is open, `action` runs, as a person might act while a box
    // waits for the answer (Qt's boxes keep the event loop turning). The box is answered after it.
    void WhileOpen(const std::string& text, std::function<void()> action);
    // False once a box came from a thread other than the GUI thread.
    bool AllOnGuiThread() const;

private:
    testsupport::MessageRecorder& recorder_;
    mutable std::mutex mutex_;
    std::map<std::string, std::function<void()>> while_open_;
    bool all_on_gui_thread_ = true;
};

// Sets an environment variable, or removes it, for a test's time.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (previous_) {
            setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& folder) : previous_(std::filesystem::current_path().string()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedDirectory() { std::filesystem::current_path(previous_); }
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;

private:
    std::string previous_;
};

// The sections of a settings file as written: section -> key -> value.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
IniSections ReadIni(const std::string& path);

// A call of the folder browser: the widget it was asked for, whether it offered a new folder and
// the folder it started in.
struct FolderCall {
    QWidget* parent = nullptr;
    bool allow_new_folder = false;
    std::string start_folder;
};

// A temporary world for one test. The current directory is an empty folder (so no plug-in is
// found there) and the registry file is absent (so no plug-in folder is named).
class UiTest : public ::testing::Test {
protected:
    UiTest();
    ~UiTest() override;

    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string SettingsPath() const { return Path("Tessavo.ini"); }
    // Writes the settings file; "[Option]\nToolTip=0\n" and the like.
    void WriteSettings(const std::string& text) const;

    // The main window, built as the program builds it, with the Qt clipboard and decoder and the
    // test's boxes, sound and dialogs.
    std::unique_ptr<ui::MainWindow> MakeWindow(std::optional<std::string> first_argument = std::nullopt);
    ui::MainWindow::Services Services();
    ui::FileDialogs ScriptedDialogs();

    template <typename Widget = QWidget>
    static Widget* Control(const QWidget* dialog, int id) {
        Widget* found = ui::FindControl<Widget>(dialog, id);
        EXPECT_NE(found, nullptr) << "control " << id;
        return found;
    }

    testsupport::TempDir dir_;
    // The program's own plug-in folder as the window is given it; none when empty.
    std::string plugin_folder_;
    ScopedVariable config_home_;
    ScopedDirectory current_;
    testsupport::MessageRecorder recorder_;
    RecordingBoxes boxes_{recorder_};
    ui::QtClipboard clipboard_;
    ui::QtImageFileDecoder decoder_;

    // What the open and save dialogs answer, in order ("" = cancelled), and the filters and start
    // folders they got.
    std::deque<std::string> open_answers_;
    std::deque<std::string> save_answers_;
    std::vector<std::string> open_filters_;
    std::vector<std::string> save_filters_;
    std::vector<std::string> open_starts_;
    std::vector<std::string> save_starts_;
    // What the folder browser answers, and the calls it got.
    std::deque<std::string> folder_answers_;
    std::vector<FolderCall> folder_calls_;
};

}  // namespace uitest
