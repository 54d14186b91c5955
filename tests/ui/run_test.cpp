// The start command and a run through the real job and monitor threads: the checks in their
// order, the status dialog from opening to "処理完了", a stop, one run at a time, auto-close.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/support/pictures.h"
#include "tests/ui/ui_fixture.h"
#include "ui/status_dialog.h"

namespace uitest {
namespace {

using engine::JobPaths;

// Holds the job thread inside its quality search (at the trial of quality 0, when the
// full-quality size is known) until the test lets it go.
class TrialGate {
public:
    void Install(pipeline::CThreadMgr& run) {
        run.Func->TrialObserver = [this](int32_t quality, uint64_t) {
            if (quality != 0) return;
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        };
    }
    bool Held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    ~TrialGate() { Open(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

class Run : public UiTest {
protected:
    Run() {
        WriteSettings("[AdvOption]\nNotUseSusie=1\n");
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(320, 240, 7), {.quality = 95});
    }
    std::string WritePhoto(const std::string& path) {
        testsupport::WriteFile(path, photo_);
        return path;
    }
    // A window with a photograph as input, `output` as output and half its size as the target.
    std::unique_ptr<ui::MainWindow> PreparedWindow(const std::string& input, const std::string& output) {
        auto window = MakeWindow();
        window->show();
        EXPECT_TRUE(window->LoadInput(input));
        window->Paths().Set(JobPaths::kDestination, output);
        Control<QComboBox>(window.get(), 1008)->setCurrentIndex(engine::kUnitByte);
        Control<QLineEdit>(window.get(), 1006)->setText(QString::number(Target()));
        return window;
    }
    uint64_t Target() const { return photo_.size() / 2; }
    static ui::StatusDialog* Status(ui::MainWindow& window) { return window.StatusDialog(); }
    static QString Read(QWidget* dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
    static bool Completed(ui::MainWindow& window) {
        ui::StatusDialog* status = window.StatusDialog();
        return status && status->windowTitle() == "処理完了" &&
               ui::FindControl<QPushButton>(status, 1)->text() == "閉じる";
    }
    static void Press(QWidget* dialog, int id) { QTest::mouseClick(Control(dialog, id), Qt::LeftButton); }
    static bool Idle(ui::MainWindow& window) {
        return !window.RunInProgress() && !window.StatusDialog() && window.isEnabled();
    }

    std::vector<uint8_t> photo_;
};

struct RefusalCase {
    const char* name;
    // Prepares the window; the input photo.jpg and the output out.jpg exist.
    std::function<void(ui::MainWindow&, const std::string& photo, const std::string& output)> setup;
    const char* message;
};

void SetText(ui::MainWindow& window, int id, const char* text) { ui::FindControl<QLineEdit>(&window, id)->setText(text); }
void SetUnit(ui::MainWindow& window, int unit) { ui::FindControl<QComboBox>(&window, 1008)->setCurrentIndex(unit); }

const RefusalCase kRefusals[] = {
    // Later faults are present too: the first check in order speaks.
    {"NoInput", [](ui::MainWindow& w, auto&, auto&) { SetText(w, 1006, "0"); },
     "ファイルサイズを調整する画像が指定されていません"},
    {"NoOutput",
     [](ui::MainWindow& w, auto& photo, auto&) {
         w.LoadInput(photo);
         SetText(w, 1006, "0");
     },
     "ファイルサイズ調整後の出力先が指定されていません"},
    {"NoTarget",
     [](ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         w.Paths().Set(JobPaths::kDestination, out);
         SetText(w, 1006, "0");
         SetUnit(w, engine::kUnitGB);
     },
     "目的サイズが指定されていません"},
    {"OverFourGB",
     [](ui::MainWindow& w, auto&, auto& out) {
         w.Paths().Set(JobPaths::kSource, out);  // named, but no picture loaded
         w.Paths().Set(JobPaths::kDestination, out);
         SetText(w, 1006, "5");
         SetUnit(w, engine::kUnitGB);
     },
     "処理可能な上限ファイルサイズは4GBです"},
    {"NoPicture",
     [](ui::MainWindow& w, auto&, auto& out) {
         w.Paths().Set(JobPaths::kSource, out);
         w.Paths().Set(JobPaths::kDestination, out);
         SetText(w, 1006, "4");
         SetUnit(w, engine::kUnitGB);
     },
     "ファイルサイズを調整する画像が読み込まれていません"},
    {"FolderIntoAFile",
     [](ui::MainWindow& w, auto& photo, auto&) {
         w.LoadInput(std::filesystem::path(photo).parent_path().string());
         w.Paths().Set(JobPaths::kDestination, photo);
     },
     "出力先に無効なパスが指定されています"},
    {"EmptyTarget",
     [](ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         w.Paths().Set(JobPaths::kDestination, out);
         SetText(w, 1006, "");
     },
     "Please enter an integer."},
    {"LowestQualityAbove100",
     [](ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         w.Paths().Set(JobPaths::kDestination, out);
         ui::FindControl<QCheckBox>(&w, 1024)->setChecked(true);
         SetText(w, 1023, "150");
     },
     "Please enter an integer between 0 and 100."},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusal : public Run, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ShowsItsWarningAndStartsNothing) {
    const RefusalCase& c = GetParam();
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = MakeWindow();
    window->show();
    c.setup(*window, photo, Path("out.jpg"));
    recorder_.Clear();
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, window->Handle());
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(testsupport::FileExists(Path("out.jpg")));
}

INSTANTIATE_TEST_SUITE_P(Checks, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST_F(Run, LowestQualityOutOfRangeIsStoredAndItsBoxGetsTheFocus) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, Path("out.jpg"));
    QTest::mouseClick(Control(window.get(), 1024), Qt::LeftButton);
    SetText(*window, 1023, "150");
    window->OnStart();
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"Please enter an integer between 0 and 100."});
    EXPECT_EQ(window->Options().LowestQuality, 150);
    EXPECT_EQ(window->focusWidget(), Control(window.get(), 1023));
}

TEST_F(Run, AFileRunReachesCompleteAndCloses) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    const std::string output = Path("out.jpg");
    auto window = PreparedWindow(photo, output);
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    ASSERT_TRUE(window->RunInProgress());
    EXPECT_FALSE(window->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    ui::StatusDialog* status = Status(*window);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(status->isVisible());

    // One more read-out now that the values are final, through the window's own message.
    platform::PostMessage(window->Handle(), engine::WM_STATUS_REFRESH);
    const uint64_t written = testsupport::FileSize(output);
    ASSERT_TRUE(WaitUntil([&] { return Read(status, 1026) == QString::number(written) + " Byte"; }))
        << Read(status, 1026).toStdString() << " vs " << written;
    EXPECT_LT(written, Target());
    EXPECT_EQ(Read(status, 1019).toStdString(), photo);
    EXPECT_EQ(Read(status, 1020).toStdString(), output);
    EXPECT_EQ(Read(status, 1025), QString::number(Target()) + " Byte");
    const int quality = Read(status, 1018).toInt();
    EXPECT_GE(quality, 1);
    EXPECT_LT(quality, 100);
    const uint64_t scale = window->Context().Output->FullQualitySize.Load() / 100;
    ASSERT_GT(scale, 0u);
    EXPECT_EQ(Control<QProgressBar>(status, 1022)->value(), static_cast<int>(std::min<uint64_t>(100, Target() / scale)));
    EXPECT_EQ(Control<QProgressBar>(status, 1017)->value(), static_cast<int>(std::min<uint64_t>(100, written / scale)));

    // "閉じる" ends the run; the window takes input again.
    Press(status, 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_EQ(recorder_.BeepCount(), 1);
    EXPECT_TRUE(recorder_.Messages().empty());
    // The same input can be started again at once.
    EXPECT_EQ(window->Paths().Get(JobPaths::kSource), photo);
}

TEST_F(Run, AFolderRunWritesEveryFileAndKeepsItsFolders) {
    const std::string input = Path("in");
    const std::string output = Path("out");
    std::filesystem::create_directories(input);
    std::filesystem::create_directories(output);
    WritePhoto(input + "/a.jpg");
    WritePhoto(input + "/b.jpg");
    auto window = PreparedWindow(input, output);
    EXPECT_EQ(window->InfoLine(), "画像情報 : (フォルダ入力)");
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_TRUE(testsupport::FileExists(output + "/" + name)) << name;
        EXPECT_LT(testsupport::FileSize(output + "/" + name), Target()) << name;
    }
    EXPECT_EQ(window->Paths().Get(JobPaths::kSource), input);
    EXPECT_EQ(window->Paths().Get(JobPaths::kDestination), output);
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(Run, AfterAStopNoRunStartsAndTheWindowStaysUntilTheJobThreadHasFinished) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, Path("out.jpg"));
    TrialGate gate;
    int prepared_runs = 0;
    window->SetRunPrepare([&](pipeline::CThreadMgr& run) {
        ++prepared_runs;
        if (prepared_runs == 1) gate.Install(run);
    });
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return gate.Held() && Status(*window); }));
    EXPECT_EQ(Control<QPushButton>(Status(*window), 1)->text(), "中止");

    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return !window->StatusDialog(); }));
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"処理を中止しました"});
    EXPECT_EQ(recorder_.Messages()[0].style.icon, platform::MessageIcon::Warning);

    // The job thread is still inside its search: the window refuses every command and does not close.
    EXPECT_TRUE(window->RunInProgress());
    EXPECT_FALSE(window->isEnabled());
    window->OnStart();
    EXPECT_EQ(prepared_runs, 1);
    window->OnDropFile(photo);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(recorder_.Messages().size(), 1u);

    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    // Stopped before anything was written.
    EXPECT_FALSE(testsupport::FileExists(Path("out.jpg")));

    // Now a new run starts and completes.
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    EXPECT_EQ(prepared_runs, 2);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_TRUE(testsupport::FileExists(Path("out.jpg")));
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Run, AutoCloseTickedDuringARunClosesItsDialogAndIsSaved) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    {
        auto window = PreparedWindow(photo, Path("out.jpg"));
        TrialGate gate;
        window->SetRunPrepare([&](pipeline::CThreadMgr& run) { gate.Install(run); });
        QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return gate.Held() && Status(*window); }));
        auto* auto_close = Control<QCheckBox>(Status(*window), 1021);
        EXPECT_FALSE(auto_close->isChecked());
        QTest::mouseClick(auto_close, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return window->Options().AutoCloseStatusDialog.Load() == 1; }));
        gate.Open();
        // Nobody presses "閉じる".
        ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
        EXPECT_TRUE(testsupport::FileExists(Path("out.jpg")));
        EXPECT_TRUE(recorder_.Messages().empty());
    }
    EXPECT_EQ(ReadIni(SettingsPath()).at("Option").at("AutoCloseStatusDialog"), "1");

    // The next start shows the box ticked.
    auto window = PreparedWindow(photo, Path("out2.jpg"));
    TrialGate gate;
    window->SetRunPrepare([&](pipeline::CThreadMgr& run) { gate.Install(run); });
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return gate.Held() && Status(*window); }));
    EXPECT_TRUE(Control<QCheckBox>(Status(*window), 1021)->isChecked());
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
}

TEST_F(Run, OverwritingAFileDoesNotLeaveItAsTheOutputOfLaterRuns) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, "");
    window->Options().AutoCloseStatusDialog = 1;
    Control<QCheckBox>(window.get(), 1010)->setChecked(true);
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_LT(testsupport::FileSize(photo), Target());
    EXPECT_EQ(window->Paths().Get(JobPaths::kDestination), "");

    Control<QCheckBox>(window.get(), 1010)->setChecked(false);
    QTest::mouseClick(Control(window.get(), 1014), Qt::LeftButton);
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"ファイルサイズ調整後の出力先が指定されていません"});
    EXPECT_FALSE(window->RunInProgress());
}

}  // namespace
}  // namespace uitest
