// The start command and a run on its worker thread: the checks in their order, the status dialog
// from opening to "処理完了", a stop before and after the first measurement, one run at a time,
// auto-close, the read-outs, a picture shrunk to fit and the end of a run that had nothing to do.

#include <sys/stat.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "messages/sizes.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"
#include "tests/ui/ui_fixture.h"
#include "ui/status_dialog.h"

namespace uitest {
namespace {

const std::string kStopped = "処理を中止しました";

// Holds the pictures of the holding test plug-in for the object's life: a run's worker that asks
// the plug-in for one waits inside it, so that the test acts at a known point of the run while the
// event loop turns freely. Declare it after the window: the window's end waits for its run, and
// letting go on the way out keeps a failed test from waiting for ever.
class PictureHold {
public:
    explicit PictureHold(const inputstest::PluginProbe& plugin) : plugin_(plugin) { plugin_.HoldPictures(true); }
    ~PictureHold() { Release(); }
    PictureHold(const PictureHold&) = delete;
    PictureHold& operator=(const PictureHold&) = delete;

    // Whether a worker waits inside the plug-in.
    bool Reached() const { return plugin_.PicturesWaiting() > 0; }
    void Release() const { plugin_.HoldPictures(false); }

private:
    const inputstest::PluginProbe& plugin_;
};

// Counts the ticks of a status dialog's refresh timer (a member of the dialog), as they are
// delivered, so that a test knows the dialog has had its chances to refresh.
class RefreshTicks : public QObject {
public:
    explicit RefreshTicks(const ui::StatusDialog* dialog) : dialog_(reinterpret_cast<const char*>(dialog)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RefreshTicks() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* at = reinterpret_cast<const char*>(watched);
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) && at >= dialog_ &&
            at < dialog_ + sizeof(ui::StatusDialog)) {
            ++count_;
        }
        return false;
    }

private:
    const char* dialog_;
    int count_ = 0;
};

class Run : public UiTest {
public:
    Run() {
        // No plug-ins; warnings about skipped inputs silenced, so that only the boxes a test looks
        // for are shown.
        WriteSettings("[AdvOption]\nNotUseSusie=1\nNo ErrorMessage=1\n");
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(320, 240, 7), {.quality = 95});
    }

    std::string WritePhoto(const std::string& path) {
        testsupport::WriteFile(path, photo_);
        return path;
    }
    // The holding test plug-in in the program's plug-in folder, and plug-ins in use: the windows
    // built after this load it.
    void UseHoldingPlugin() {
        const std::string folder = MakeFolder("plugins");
        const std::string installed = folder + "/holding.spi";
        std::filesystem::copy_file(inputstest::kHoldingPlugin, installed);
        // Plug-ins that others may change are refused, whatever the umask made of these.
        chmod(folder.c_str(), 0755);
        chmod(installed.c_str(), 0755);
        plugin_folder_ = folder;
        WriteSettings("[AdvOption]\nNotUseSusie=0\nNo ErrorMessage=1\n");
        holding_ = std::make_unique<inputstest::PluginProbe>(installed);
    }
    // A picture of the holding plug-in's format: 64 x 48 of a photograph's kind, 24 bits.
    static std::string WriteHeldPicture(const std::string& path) {
        const testsupport::Rgb picture = testsupport::PhotoLike(64, 48, 3);
        std::vector<uint8_t> rows;
        for (uint32_t stored = 0; stored < picture.height; ++stored) {
            const uint8_t* row = picture.pixels.data() + static_cast<size_t>(picture.height - 1 - stored) * 64 * 3;
            for (uint32_t x = 0; x < 64; ++x) rows.insert(rows.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        }
        testsupport::WriteFile(path, inputstest::TestFormatFile(
                                         inputstest::InfoBlock({.width = 64, .height = 48, .bit_count = 24}), rows));
        return path;
    }
    std::string MakeFolder(const std::string& name) {
        std::filesystem::create_directories(Path(name));
        return Path(name);
    }
    // The output as the save dialog gives it, or for a folder's output the folder browser.
    void ChooseOutput(ui::MainWindow& window, const std::string& path) {
        save_answers_ = {path};
        folder_answers_ = {path};
        window.OnSave();
        save_answers_.clear();
        folder_answers_.clear();
    }
    // Two photographs for a set: a.jpg and a larger b.jpg.
    std::pair<std::string, std::string> TwoPhotos() {
        const std::string a = WritePhoto(Path("a.jpg"));
        const std::string b = Path("b.jpg");
        testsupport::WriteFile(b, testsupport::EncodeJpeg(testsupport::PhotoLike(240, 180, 9), {.quality = 95}));
        return {a, b};
    }
    // A window with `files` chosen at once in the open dialog, `output` as the output folder and
    // the target, in bytes, as the set's budget ("合計サイズを目的サイズにする").
    std::unique_ptr<ui::MainWindow> SetWindow(const std::vector<std::string>& files, const std::string& output,
                                              uint64_t budget) {
        auto window = MakeWindow();
        window->show();
        ui::FileDialogs dialogs = ScriptedDialogs();
        dialogs.open_files = [files](QWidget*, const ui::FileFilter&, const std::string&) { return files; };
        window->SetFileDialogs(dialogs);
        window->OnOpen();
        ChooseOutput(*window, output);
        window->Options().TotalSizeTarget = 1;
        Control<QComboBox>(window.get(), 1008)->setCurrentIndex(engine::kUnitByte);
        Control<QLineEdit>(window.get(), 1006)->setText(QString::number(budget));
        return window;
    }
    // A window with `input` as input, `output` as output (none when empty) and half the
    // photograph's size as the target.
    std::unique_ptr<ui::MainWindow> PreparedWindow(const std::string& input, const std::string& output) {
        auto window = MakeWindow();
        window->show();
        EXPECT_TRUE(window->LoadInput(input));
        if (!output.empty()) ChooseOutput(*window, output);
        Control<QComboBox>(window.get(), 1008)->setCurrentIndex(engine::kUnitByte);
        Control<QLineEdit>(window.get(), 1006)->setText(QString::number(Target()));
        return window;
    }
    uint64_t Target() const { return photo_.size() / 2; }
    static ui::StatusDialog* Status(ui::MainWindow& window) { return window.StatusDialogWindow(); }
    static QString Read(QWidget* dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
    static bool Completed(ui::MainWindow& window) {
        ui::StatusDialog* status = window.StatusDialogWindow();
        return status && status->windowTitle() == "処理完了" &&
               ui::FindControl<QPushButton>(status, 1)->text() == "閉じる";
    }
    static void Press(QWidget* dialog, int id) { QTest::mouseClick(Control(dialog, id), Qt::LeftButton); }
    static void Start(ui::MainWindow& window) { Press(&window, 1014); }
    static bool Idle(ui::MainWindow& window) {
        return !window.RunInProgress() && !window.StatusDialogWindow() && window.isEnabled();
    }
    // The worker is inside the job of `path`: the read-outs name it as the run's current input.
    static bool WorkingOn(ui::MainWindow& window, const std::string& path) {
        return window.CurrentRun() && window.CurrentRun()->Progress().source == path;
    }

    // A folder run with subfolders, started and caught at its second picture: in/a.jpg is
    // measured and written, then the worker waits inside the holding plug-in on in/sub/held.tsh.
    struct HeldFolderRun {
        std::string input;
        std::string output;
        std::string held;
        std::unique_ptr<ui::MainWindow> window;
        // After the window, so that it lets go before the window waits for its run.
        std::unique_ptr<PictureHold> hold;
    };
    void StartHeldFolderRun(HeldFolderRun& run) {
        UseHoldingPlugin();
        run.input = MakeFolder("in");
        MakeFolder("in/sub");
        run.output = MakeFolder("out");
        WritePhoto(run.input + "/a.jpg");
        run.held = WriteHeldPicture(run.input + "/sub/held.tsh");
        run.window = PreparedWindow(run.input, run.output);
        Control<QCheckBox>(run.window.get(), 1011)->setChecked(true);
        run.hold = std::make_unique<PictureHold>(*holding_);
        Start(*run.window);
        ASSERT_NE(Status(*run.window), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return WorkingOn(*run.window, run.held) && run.hold->Reached(); }));
        ASSERT_EQ(run.window->Session().CurrentState(), ui::RunSession::State::Running);
    }

    std::vector<uint8_t> photo_;
    std::unique_ptr<inputstest::PluginProbe> holding_;
};

void SetText(ui::MainWindow& window, int id, const char* text) { ui::FindControl<QLineEdit>(&window, id)->setText(text); }
void SetUnit(ui::MainWindow& window, int unit) { ui::FindControl<QComboBox>(&window, 1008)->setCurrentIndex(unit); }

struct RefusalCase {
    const char* name;
    // Prepares the window; the input photo.jpg exists, the output out.jpg does not.
    std::function<void(Run&, ui::MainWindow&, const std::string& photo, const std::string& output)> setup;
    const char* message;
};

const RefusalCase kRefusals[] = {
    // Later faults are present too: the first check in order speaks.
    {"NoInput", [](Run&, ui::MainWindow& w, auto&, auto&) { SetText(w, 1006, "0"); },
     "ファイルサイズを調整する画像が指定されていません"},
    {"NoOutput",
     [](Run&, ui::MainWindow& w, auto& photo, auto&) {
         w.LoadInput(photo);
         SetText(w, 1006, "0");
     },
     "ファイルサイズ調整後の出力先が指定されていません"},
    {"NoTarget",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
         SetText(w, 1006, "0");
         SetUnit(w, engine::kUnitGB);
     },
     "目的サイズが指定されていません"},
    {"OverFourGB",
     [](Run& test, ui::MainWindow& w, auto&, auto& out) {
         // Named and typed, but nothing could be loaded.
         w.LoadInput(out);
         SetText(w, 1001, out.c_str());
         test.ChooseOutput(w, out);
         SetText(w, 1006, "5");
         SetUnit(w, engine::kUnitGB);
     },
     "処理可能な上限ファイルサイズは4GBです"},
    // The target in bytes, whatever the unit.
    {"FiveThousandMB",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
         SetText(w, 1006, "5000");
         SetUnit(w, engine::kUnitMB);
     },
     "処理可能な上限ファイルサイズは4GBです"},
    // Settings no picture can be coded with: said once, before the run.
    {"SamplingFactorsLibjpegRefuses",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
         w.AdvOptions().DownsamplingY = {3, 3};
         w.AdvOptions().DownsamplingCb = {2, 2};
     },
     "設定の Downsampling Y, Downsampling Cb, Downsampling Cr は使えないため処理できません\n"
     "Fractional sampling not implemented yet"},
    {"ChrominanceTableOfZeros",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
         w.AdvOptions().CustomQuantizerTable = true;
         w.AdvOptions().QuantizerTableCbCr.fill(0);
     },
     "設定の QuantizerTableCbCr は使えないため処理できません\n値がすべて0です"},
    {"NoPicture",
     [](Run& test, ui::MainWindow& w, auto&, auto& out) {
         w.LoadInput(out);
         SetText(w, 1001, out.c_str());
         test.ChooseOutput(w, out);
         SetText(w, 1006, "4");
         SetUnit(w, engine::kUnitGB);
     },
     "ファイルサイズを調整する画像が読み込まれていません"},
    // Typed: the folder browser gives no file.
    {"FolderIntoAFile",
     [](Run&, ui::MainWindow& w, auto& photo, auto&) {
         w.LoadInput(std::filesystem::path(photo).parent_path().string());
         SetText(w, 1004, photo.c_str());
     },
     "出力先に無効なパスが指定されています"},
    // A load that failed took its path as the source, but the box stayed empty: nothing is chosen.
    {"EmptyBoxAfterAFailedLoad",
     [](Run& test, ui::MainWindow& w, auto&, auto& out) {
         w.LoadInput(out);
         test.ChooseOutput(w, out);
     },
     "ファイルサイズを調整する画像が指定されていません"},
    {"EmptiedBox",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
         SetText(w, 1001, "");
     },
     "ファイルサイズを調整する画像が指定されていません"},
    {"EmptyTarget",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
         SetText(w, 1006, "");
     },
     "Please enter an integer."},
    {"LowestQualityAbove100",
     [](Run& test, ui::MainWindow& w, auto& photo, auto& out) {
         w.LoadInput(photo);
         test.ChooseOutput(w, out);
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
    c.setup(*this, *window, photo, Path("out.jpg"));
    recorder_.Clear();
    Start(*window);
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, window.get());
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_EQ(window->StatusDialogWindow(), nullptr);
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
    EXPECT_FALSE(window->RunInProgress());
}

// An output that would land on the input (overwrite not chosen) is refused before anything is
// written, naming both; so is a folder run into its own folder.
TEST_F(Run, AnOutputThatIsTheInputIsRefusedNamingBoth) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, Path("./photo.jpg"));
    window->OnStart();
    EXPECT_FALSE(window->RunInProgress());
    ASSERT_EQ(recorder_.Messages().size(), 1u);
    const std::string text = recorder_.Messages()[0].text;
    EXPECT_EQ(text.rfind("出力先が入力のファイルと同じになるため処理できません", 0), 0u) << text;
    EXPECT_NE(text.find("出力先\t: " + Path("./photo.jpg")), std::string::npos) << text;
    EXPECT_NE(text.find("入力\t: " + photo), std::string::npos) << text;
    EXPECT_EQ(recorder_.Messages()[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(testsupport::ReadFile(photo), photo_);

    const std::string folder = MakeFolder("photos");
    WritePhoto(folder + "/a.jpg");
    recorder_.Clear();
    auto folder_window = MakeWindow();
    ASSERT_TRUE(folder_window->LoadInput(folder));
    SetText(*folder_window, 1004, folder.c_str());
    SetText(*folder_window, 1006, std::to_string(Target()).c_str());
    Control<QComboBox>(folder_window.get(), 1008)->setCurrentIndex(engine::kUnitByte);
    folder_window->OnStart();
    EXPECT_FALSE(folder_window->RunInProgress());
    ASSERT_EQ(recorder_.Messages().size(), 1u);
    EXPECT_NE(recorder_.Messages()[0].text.find("入力\t: " + folder + "/a.jpg"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(folder + "/a.jpg"), photo_);
}

TEST_F(Run, AFileRunReachesCompleteAndCloses) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    const std::string output = Path("out.jpg");
    auto window = PreparedWindow(photo, output);
    Start(*window);
    ASSERT_TRUE(window->RunInProgress());
    EXPECT_FALSE(window->isEnabled());
    ASSERT_NE(Status(*window), nullptr);
    EXPECT_EQ(Status(*window)->windowTitle(), "処理中...");
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    ui::StatusDialog* status = Status(*window);
    // The run has finished, but the window waits for its dialog.
    EXPECT_TRUE(window->CurrentRun()->Finished());
    EXPECT_EQ(window->Session().CurrentState(), ui::RunSession::State::Ended);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(status->isVisible());

    // The last read-out shows the end of the run.
    ASSERT_TRUE(testsupport::FileExists(output));
    const uint64_t written = testsupport::FileSize(output);
    EXPECT_LT(written, Target());
    EXPECT_EQ(Read(status, 1026), QString::number(written) + " Byte");
    EXPECT_EQ(Read(status, 1019).toStdString(), photo);
    EXPECT_EQ(Read(status, 1020).toStdString(), output);
    EXPECT_EQ(Read(status, 1025), QString::number(Target()) + " Byte");
    const int quality = Read(status, 1018).toInt();
    EXPECT_GE(quality, 1);
    EXPECT_LT(quality, 100);
    const uint64_t scale = window->CurrentRun()->Progress().full_quality_bytes / 100;
    ASSERT_GT(scale, 0u);
    EXPECT_EQ(Control<QProgressBar>(status, 1022)->value(), static_cast<int>(std::min<uint64_t>(100, Target() / scale)));
    EXPECT_EQ(Control<QProgressBar>(status, 1017)->value(), static_cast<int>(std::min<uint64_t>(100, written / scale)));
    EXPECT_EQ(recorder_.BeepCount(), 1);

    // "閉じる" ends the run; the window takes input again.
    Press(status, 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_EQ(recorder_.BeepCount(), 1);
    EXPECT_TRUE(recorder_.Messages().empty());
    EXPECT_EQ(window->Options().AutoCloseStatusDialog, 0);
    // The same input can be started again at once.
    EXPECT_EQ(window->SourcePath(), photo);
    EXPECT_EQ(window->DestinationPath(), output);
}

TEST_F(Run, AFolderRunWritesEveryFileAndKeepsItsFolders) {
    const std::string input = MakeFolder("in");
    const std::string output = MakeFolder("out");
    WritePhoto(input + "/a.jpg");
    WritePhoto(input + "/b.jpg");
    auto window = PreparedWindow(input, output);
    EXPECT_EQ(window->InfoLine(), "画像情報 : (フォルダ入力)");
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    // The read-outs name the folders again at the end.
    EXPECT_EQ(Read(Status(*window), 1019).toStdString(), input);
    EXPECT_EQ(Read(Status(*window), 1020).toStdString(), output);
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_TRUE(testsupport::FileExists(output + "/" + name)) << name;
        EXPECT_LT(testsupport::FileSize(output + "/" + name), Target()) << name;
    }
    EXPECT_EQ(window->SourcePath(), input);
    EXPECT_EQ(window->DestinationPath(), output);
    EXPECT_EQ(window->SelectedInputKind(), pipeline::InputKind::Folder);
    EXPECT_EQ(recorder_.BeepCount(), 1);
    EXPECT_TRUE(recorder_.Messages().empty());
}

// A stop after the first measurement, with the auto-close box ticked or not.
class StopAfterMeasurement : public Run, public ::testing::WithParamInterface<bool> {};

TEST_P(StopAfterMeasurement, ShowsTheStopBoxClosesAndTheWindowWaitsForTheRun) {
    const bool auto_close = GetParam();
    HeldFolderRun held_run;
    ASSERT_NO_FATAL_FAILURE(StartHeldFolderRun(held_run));
    const std::string& input = held_run.input;
    const std::string& output = held_run.output;
    auto& window = held_run.window;
    const PictureHold& hold = *held_run.hold;
    const pipeline::Run* run = window->CurrentRun();
    ui::StatusDialog* status = Status(*window);
    // The run is held, so the box counts as ticked during the run.
    Control<QCheckBox>(status, 1021)->setChecked(auto_close);
    ASSERT_NE(window->CurrentRun()->Progress().full_quality_bytes, 0u);
    EXPECT_EQ(Control<QPushButton>(status, 1)->text(), "中止");
    EXPECT_TRUE(testsupport::FileExists(output + "/a.jpg"));

    Press(status, 1);
    ASSERT_TRUE(WaitUntil([&] { return !window->StatusDialogWindow(); }));
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kStopped);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, status);
    EXPECT_EQ(window->Options().AutoCloseStatusDialog, auto_close ? 1 : 0);

    // The worker is still inside its job: the window refuses every command and does not close.
    EXPECT_TRUE(hold.Reached());
    EXPECT_TRUE(window->RunInProgress());
    EXPECT_EQ(window->Session().CurrentState(), ui::RunSession::State::Stopping);
    EXPECT_FALSE(window->isEnabled());
    window->OnStart();
    EXPECT_EQ(window->CurrentRun(), run);
    EXPECT_EQ(window->StatusDialogWindow(), nullptr);
    window->OnDropFile(input + "/a.jpg");
    EXPECT_EQ(window->SourcePath(), input);
    window->close();
    EXPECT_TRUE(window->isVisible());
    TurnEventLoop();
    EXPECT_TRUE(window->RunInProgress());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(recorder_.Messages().size(), 1u);

    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_EQ(window->Session().CurrentState(), ui::RunSession::State::Idle);
    // Stopped before the held picture was written.
    EXPECT_FALSE(testsupport::FileExists(output + "/sub/held.jpg"));
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{kStopped});
    EXPECT_TRUE(boxes_.AllOnGuiThread());

    // Now a new run starts and completes.
    Control<QCheckBox>(window.get(), 1011)->setChecked(false);
    Start(*window);
    ASSERT_TRUE(window->RunInProgress());
    EXPECT_NE(window->CurrentRun(), nullptr);
    if (!auto_close) {
        ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
        Press(Status(*window), 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    window->close();
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(AutoClose, StopAfterMeasurement, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Ticked" : "Unticked");
                         });

TEST_F(Run, AStopBeforeAnyMeasurementClosesWithoutABox) {
    UseHoldingPlugin();
    const std::string input = MakeFolder("in");
    const std::string output = MakeFolder("out");
    const std::string held = WriteHeldPicture(input + "/held.tsh");
    auto window = PreparedWindow(input, output);
    const PictureHold hold(*holding_);
    Start(*window);
    ui::StatusDialog* status = Status(*window);
    ASSERT_NE(status, nullptr);
    const RefreshTicks ticks(status);
    ASSERT_TRUE(WaitUntil([&] { return WorkingOn(*window, held) && hold.Reached(); }));
    // The first run after start-up has nothing to show before its first trial: the dialog's
    // timer ticks, the read-outs stay empty.
    ASSERT_TRUE(WaitUntil([&] { return ticks.Count() >= 3; }));
    EXPECT_EQ(window->CurrentRun()->Progress().full_quality_bytes, 0u);
    for (int id : {1019, 1020, 1025, 1026, 1018}) EXPECT_EQ(Read(status, id), "") << id;

    Press(status, 1);
    EXPECT_EQ(window->StatusDialogWindow(), nullptr);
    EXPECT_TRUE(window->RunInProgress());
    EXPECT_FALSE(window->isEnabled());
    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_TRUE(recorder_.Messages().empty());
    EXPECT_FALSE(testsupport::FileExists(output + "/held.jpg"));
}

TEST_F(Run, AClosedStatusDialogNoLongerAsksToRefresh) {
    int asked = 0;
    auto status = std::make_unique<ui::StatusDialog>([] { return pipeline::RunProgress{}; }, [&asked] {
        ++asked;
        return false;
    });
    status->show();
    ASSERT_TRUE(WaitUntil([&] { return asked >= 2; }));
    // Closed as the main window closes it: hidden at once, deleted later. Until then it must not
    // call into a window that may be gone; a timer of the same period started after it has ticked
    // three times meanwhile.
    status->hide();
    const int asked_when_closed = asked;
    int reference_ticks = 0;
    QTimer reference;
    QObject::connect(&reference, &QTimer::timeout, [&] { ++reference_ticks; });
    reference.start(ui::StatusDialog::kRefreshMs);
    ASSERT_TRUE(WaitUntil([&] { return reference_ticks >= 3; }));
    EXPECT_EQ(asked, asked_when_closed);
}

// A picture that no quality brings under the target: with ShrinkToFit it is written smaller and
// the dialog tells the sizes; without, nothing is written and nothing is told.
class ShrinkToFit : public Run, public ::testing::WithParamInterface<bool> {};

TEST_P(ShrinkToFit, TheDialogTellsTheSizesOfAPictureShrunkToFit) {
    const bool shrink = GetParam();
    WriteSettings(std::string("[Option]\nShrinkToFit=") + (shrink ? "1" : "0") +
                  "\n[AdvOption]\nNotUseSusie=1\nNo ErrorMessage=1\n");
    const std::string photo = WritePhoto(Path("photo.jpg"));
    const std::string output = Path("out.jpg");
    // Nine tenths of what quality 0 reaches at the photograph's own size.
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(photo_);
    const engine::EncoderOptions options =
        engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    const engine::MeasuredStream at_zero = engine::MeasureJpeg(
        testsupport::Prepared({decoded.width, decoded.height, decoded.samples}), options, 0);
    ASSERT_TRUE(at_zero.ok) << at_zero.error;
    const uint64_t target = at_zero.size * 9 / 10;
    // Well above the headers and tables alone, so that a smaller picture can fit.
    ASSERT_GT(target, 1000u);

    auto window = PreparedWindow(photo, output);
    SetText(*window, 1006, std::to_string(target).c_str());
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    const QLabel* shrunk = Control<QLabel>(Status(*window), ui::StatusDialog::kShrunkId);
    ASSERT_NE(shrunk, nullptr);
    if (shrink) {
        ASSERT_TRUE(testsupport::FileExists(output));
        EXPECT_LT(testsupport::FileSize(output), target);
        const testsupport::DecodedJpeg written = testsupport::DecodeJpeg(testsupport::ReadFile(output));
        EXPECT_LT(written.width, 320u);
        EXPECT_LT(written.height, 240u);
        EXPECT_TRUE(shrunk->isVisible());
        EXPECT_EQ(shrunk->text(), QStringLiteral("縮小 320×240 → %1×%2").arg(written.width).arg(written.height));
    } else {
        EXPECT_FALSE(testsupport::FileExists(output));
        EXPECT_FALSE(shrunk->isVisible());
        EXPECT_EQ(shrunk->text(), "");
    }
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
}

INSTANTIATE_TEST_SUITE_P(Settings, ShrinkToFit, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
    return std::string(param.param ? "On" : "Off");
});

TEST_F(Run, AfterTheFirstTrialTheReadoutsRefreshDuringTheRun) {
    HeldFolderRun held_run;
    ASSERT_NO_FATAL_FAILURE(StartHeldFolderRun(held_run));
    const std::string& output = held_run.output;
    const std::string& held = held_run.held;
    auto& window = held_run.window;
    const PictureHold& hold = *held_run.hold;
    ui::StatusDialog* status = Status(*window);
    // Held before the second picture's first trial, the dialog shows that picture.
    ASSERT_TRUE(WaitUntil([&] { return Read(status, 1019).toStdString() == held; }));
    EXPECT_EQ(Read(status, 1020).toStdString(), output + "/sub/held.jpg");
    EXPECT_EQ(Read(status, 1025), QString::number(Target()) + " Byte");
    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_TRUE(testsupport::FileExists(output + "/sub/held.jpg"));
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(Run, TheSecondRunsReadoutsStartAtOnce) {
    UseHoldingPlugin();
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, Path("out.jpg"));
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));

    // The second run starts from the first one's size at quality 100: its dialog shows the held
    // picture before that picture's first trial.
    const std::string input = MakeFolder("in");
    const std::string output = MakeFolder("out");
    const std::string held = WriteHeldPicture(input + "/held.tsh");
    ASSERT_TRUE(window->LoadInput(input));
    ChooseOutput(*window, output);
    const PictureHold hold(*holding_);
    Start(*window);
    ui::StatusDialog* status = Status(*window);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return WorkingOn(*window, held) && hold.Reached(); }));
    ASSERT_TRUE(WaitUntil([&] { return Read(status, 1019).toStdString() == held; }));
    EXPECT_EQ(Read(status, 1020).toStdString(), output + "/held.jpg");
    EXPECT_EQ(Read(status, 1025), QString::number(Target()) + " Byte");
    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_TRUE(testsupport::FileExists(output + "/held.jpg"));
}

TEST_F(Run, AutoCloseTickedDuringARunClosesItsDialogAndIsSaved) {
    UseHoldingPlugin();
    const std::string input = MakeFolder("in");
    const std::string output = MakeFolder("out");
    const std::string held = WriteHeldPicture(input + "/held.tsh");
    {
        auto window = PreparedWindow(input, output);
        const PictureHold hold(*holding_);
        Start(*window);
        ui::StatusDialog* status = Status(*window);
        ASSERT_NE(status, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return WorkingOn(*window, held) && hold.Reached(); }));
        auto* auto_close = Control<QCheckBox>(status, 1021);
        EXPECT_FALSE(auto_close->isChecked());
        QTest::mouseClick(auto_close, Qt::LeftButton);
        ASSERT_TRUE(auto_close->isChecked());
        hold.Release();
        // Nobody presses "閉じる".
        ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
        EXPECT_TRUE(testsupport::FileExists(output + "/held.jpg"));
        EXPECT_EQ(window->Options().AutoCloseStatusDialog, 1);
        EXPECT_EQ(recorder_.BeepCount(), 1);
        EXPECT_TRUE(recorder_.Messages().empty());
    }
    const IniSections saved = ReadIni(SettingsPath());
    ASSERT_EQ(saved.count("Option"), 1u);
    ASSERT_EQ(saved.at("Option").count("AutoCloseStatusDialog"), 1u);
    EXPECT_EQ(saved.at("Option").at("AutoCloseStatusDialog"), "1");

    // The next start shows the box ticked.
    auto window = PreparedWindow(input, output);
    const PictureHold hold(*holding_);
    Start(*window);
    ASSERT_NE(Status(*window), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return WorkingOn(*window, held) && hold.Reached(); }));
    EXPECT_TRUE(Control<QCheckBox>(Status(*window), 1021)->isChecked());
    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
}

TEST_F(Run, ASkippedSingleFileEndsLikeAStopWithoutTheSound) {
    WriteSettings("[AdvOption]\nNotUseSusie=1\n");
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, Path("out.jpg"));
    // A target above the file's size: there is nothing to do.
    const uint64_t limit = photo_.size() + 100;
    SetText(*window, 1006, std::to_string(limit).c_str());
    Start(*window);
    const ui::StatusDialog* status = Status(*window);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " + photo +
                                    "\n画像ファイルサイズ\t: " + std::to_string(photo_.size()) +
                                    " Byte\n上限サイズ\t: " + std::to_string(limit) + " Byte");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, status);
    EXPECT_EQ(recorder_.BeepCount(), 0);
    EXPECT_FALSE(testsupport::FileExists(Path("out.jpg")));
}

TEST_F(Run, AClipboardRunWhosePictureIsGoneEndsWithoutTheSound) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(picture);
    auto window = MakeWindow();
    window->show();
    window->OnClipboard();
    ASSERT_EQ(window->SelectedInputKind(), pipeline::InputKind::Clipboard);
    ChooseOutput(*window, Path("out.jpg"));
    // The picture is taken anew when the run starts; by then the clipboard holds text.
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "クリップボードに画像データがありません");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Information);
    // The run's loader shows its boxes without an owner.
    EXPECT_EQ(messages[0].owner, nullptr);
    EXPECT_EQ(recorder_.BeepCount(), 0);
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_FALSE(testsupport::FileExists(Path("out.jpg")));
    EXPECT_TRUE(boxes_.AllOnGuiThread());
}

TEST_F(Run, ARunThatEndsWhileTheStopBoxIsOpenStillClosesItsDialog) {
    HeldFolderRun held_run;
    ASSERT_NO_FATAL_FAILURE(StartHeldFolderRun(held_run));
    const std::string& output = held_run.output;
    auto& window = held_run.window;
    const PictureHold& hold = *held_run.hold;
    ui::StatusDialog* status = Status(*window);
    ASSERT_NE(window->CurrentRun()->Progress().full_quality_bytes, 0u);
    // While the stop's box is open the run ends: the dialog is told so under the box.
    bool shown_complete_under_the_box = false;
    boxes_.WhileOpen(kStopped, [&] {
        hold.Release();
        shown_complete_under_the_box = WaitUntil([&] {
            return window->CurrentRun() && window->CurrentRun()->Finished() && Completed(*window);
        });
    });
    Press(status, 1);
    EXPECT_TRUE(shown_complete_under_the_box);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{kStopped});
    EXPECT_FALSE(testsupport::FileExists(output + "/sub/held.jpg"));
}

TEST_F(Run, TearingTheWindowDownDuringARunLetsTheRunEndWithoutItsBoxes) {
    UseHoldingPlugin();
    const std::string input = MakeFolder("in");
    const std::string output = MakeFolder("out");
    // The plug-in's format cut short: the plug-in takes it, and once let go, the run asks for a
    // box that nobody will see.
    const std::string held = input + "/held.tsh";
    testsupport::WriteText(held, "TSTF, cut short");
    auto window = PreparedWindow(input, output);
    const PictureHold hold(*holding_);
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return WorkingOn(*window, held) && hold.Reached(); }));
    hold.Release();
    window.reset();
    TurnEventLoop();
    EXPECT_TRUE(recorder_.Messages().empty());
    EXPECT_TRUE(testsupport::FileExists(SettingsPath()));
}

TEST_F(Run, OverwritingAFileDoesNotLeaveItAsTheOutputOfLaterRuns) {
    const std::string photo = WritePhoto(Path("photo.jpg"));
    auto window = PreparedWindow(photo, "");
    window->Options().AutoCloseStatusDialog = 1;
    Control<QCheckBox>(window.get(), 1010)->setChecked(true);
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_LT(testsupport::FileSize(photo), Target());
    EXPECT_EQ(window->DestinationPath(), "");
    EXPECT_TRUE(recorder_.Messages().empty());

    Control<QCheckBox>(window.get(), 1010)->setChecked(false);
    Start(*window);
    EXPECT_EQ(recorder_.Texts(), std::vector<std::string>{"ファイルサイズ調整後の出力先が指定されていません"});
    EXPECT_FALSE(window->RunInProgress());
}

// ---- Runs of several pictures go unattended ----

// The rows of the status dialog's list of pictures: file, result, quality, size and detail.
std::vector<std::vector<std::string>> ListedRows(ui::StatusDialog* status) {
    std::vector<std::vector<std::string>> rows;
    auto* list = ui::FindControl<QTreeWidget>(status, ui::StatusDialog::kPictureListId);
    if (!list) return rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        std::vector<std::string> row;
        for (int column = 0; column < list->columnCount(); ++column) {
            row.push_back(list->topLevelItem(i)->text(column).toStdString());
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Run, AFolderRunShowsNoBoxesCopiesSmallPicturesAndEndsWithEveryResult) {
    // Warnings are on: even so no picture stops the run with a box.
    WriteSettings("[AdvOption]\nNotUseSusie=1\nNo ErrorMessage=0\n");
    const std::string input = MakeFolder("in");
    const std::string output = MakeFolder("out");
    WritePhoto(input + "/a.jpg");
    const std::vector<uint8_t> small = testsupport::EncodeJpeg(testsupport::PhotoLike(32, 24, 5), {.quality = 50});
    testsupport::WriteFile(input + "/b.jpg", small);
    testsupport::WriteText(input + "/c.jpg", "no JPEG stream");
    auto window = PreparedWindow(input, output);
    ASSERT_LT(small.size(), Target());
    // A list that shows a picture that missed its target stays open to be read.
    window->Options().AutoCloseStatusDialog = 1;
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    EXPECT_TRUE(recorder_.Messages().empty());
    ui::StatusDialog* status = Status(*window);
    ASSERT_NE(status, nullptr);

    ASSERT_TRUE(testsupport::FileExists(output + "/a.jpg"));
    ASSERT_TRUE(testsupport::FileExists(output + "/b.jpg"));
    EXPECT_FALSE(testsupport::FileExists(output + "/c.jpg"));
    EXPECT_LE(testsupport::FileSize(output + "/b.jpg"), small.size());
    const auto size_of = [&](const std::string& name) {
        return messages::FormatInUnit(testsupport::FileSize(output + "/" + name), engine::kUnitByte);
    };
    const std::vector<std::vector<std::string>> rows = ListedRows(status);
    ASSERT_EQ(rows.size(), 3u);
    // The failed one first, then the others in the order of the inputs.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"c.jpg", "失敗", "", "", "対応していないフォーマットです"}));
    EXPECT_EQ(rows[1][0], "a.jpg");
    EXPECT_EQ(rows[1][1], "書き込み");
    EXPECT_GE(std::stoi(rows[1][2]), 1);
    EXPECT_EQ(rows[1][3], size_of("a.jpg"));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"b.jpg", "そのまま", "", size_of("b.jpg"), ""}));
    EXPECT_EQ(Control<QLabel>(status, ui::StatusDialog::kCountsId)->text().toStdString(),
              "書き込み 1 件, そのまま 1 件, スキップ 0 件, 失敗 1 件");

    Press(status, 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    EXPECT_TRUE(recorder_.Messages().empty());
}

// A set that no common quality brings under its budget writes nothing and says so in one box (it
// belongs to no picture, so it is not a row of the list).
TEST_F(Run, ASetOutOfReachWritesNothingAndSaysSoInABox) {
    const auto [a, b] = TwoPhotos();
    const std::string output = MakeFolder("out");
    auto window = SetWindow({a, b}, output, 600);
    window->AdvOptions().NoErrorMessage = false;
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    ASSERT_EQ(recorder_.Messages().size(), 1u);
    EXPECT_EQ(recorder_.Messages()[0].text.rfind("すべての画像を同じ品質にしても合計サイズを目的サイズ以下にできないため", 0), 0u)
        << recorder_.Messages()[0].text;
    EXPECT_TRUE(std::filesystem::is_empty(output));
    Press(Status(*window), 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
}

// Several files chosen at once are one input; with the target as the budget of the set
// ("合計サイズを目的サイズにする"), their outputs together stay under it at one common quality, and
// the status dialog shows the set's total against the budget and that quality.
TEST_F(Run, SeveralFilesUnderOneBudgetShareOneQuality) {
    const auto [a, b] = TwoPhotos();
    const std::string output = MakeFolder("out");
    const uint64_t budget = (testsupport::FileSize(a) + testsupport::FileSize(b)) / 3;
    auto window = SetWindow({a, b}, output, budget);
    ASSERT_EQ(window->SeveralSources(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(Read(window.get(), 1004).toStdString(), output);
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    EXPECT_TRUE(recorder_.Messages().empty());
    ui::StatusDialog* status = Status(*window);
    ASSERT_NE(status, nullptr);

    const uint64_t total = testsupport::FileSize(output + "/a.jpg") + testsupport::FileSize(output + "/b.jpg");
    EXPECT_LT(total, budget);
    const std::vector<std::vector<std::string>> rows = ListedRows(status);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "書き込み");
    EXPECT_EQ(rows[1][1], "書き込み");
    EXPECT_EQ(rows[0][2], rows[1][2]);
    const QString set_line = Control<QLabel>(status, ui::StatusDialog::kSetId)->text();
    EXPECT_EQ(set_line.toStdString(), QStringLiteral("合計 %1 Byte / 目的サイズ %2 Byte  共通の品質 %3%")
                                          .arg(total)
                                          .arg(budget)
                                          .arg(QString::fromStdString(rows[0][2]))
                                          .toStdString());
    EXPECT_TRUE(Control<QLabel>(status, ui::StatusDialog::kSetId)->toolTip().startsWith(QStringLiteral("2 枚")));
    EXPECT_EQ(Read(status, 1018).toStdString(), rows[0][2]);

    Press(status, 1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
}

TEST_F(Run, AFolderRunListsWhatItTellsAsItHappens) {
    MakeFolder("in");
    testsupport::WriteText(Path("in/0.jpg"), "no JPEG stream");
    HeldFolderRun run;
    ASSERT_NO_FATAL_FAILURE(StartHeldFolderRun(run));
    // 0.jpg has failed and a.jpg is written; the worker waits on in/sub/held.tsh.
    EXPECT_TRUE(recorder_.Messages().empty());
    auto* list = Control<QTreeWidget>(Status(*run.window), ui::StatusDialog::kPictureListId);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(ui::StatusDialog::kFileColumn), "0.jpg");
    EXPECT_EQ(list->topLevelItem(0)->text(ui::StatusDialog::kDetailColumn), "対応していないフォーマットです");
    EXPECT_EQ(list->topLevelItem(0)->toolTip(ui::StatusDialog::kDetailColumn).toStdString(),
              "対応していないフォーマットです\n" + run.input + "/0.jpg");

    run.hold->Release();
    ASSERT_TRUE(WaitUntil([&] { return Completed(*run.window); }));
    const std::vector<std::vector<std::string>> rows = ListedRows(Status(*run.window));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "0.jpg");
    EXPECT_EQ(rows[1][0], "a.jpg");
    EXPECT_EQ(rows[2][0], "sub/held.tsh");
    EXPECT_EQ(rows[2][1], "書き込み");
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(Run, ASingleFileRunListsNothingAndKeepsItsBoxes) {
    WriteSettings("[AdvOption]\nNotUseSusie=1\nNo ErrorMessage=0\n");
    const std::vector<uint8_t> small = testsupport::EncodeJpeg(testsupport::PhotoLike(32, 24, 5), {.quality = 50});
    const std::string photo = Path("small.jpg");
    testsupport::WriteFile(photo, small);
    auto window = PreparedWindow(photo, Path("out.jpg"));
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window); }));
    ASSERT_EQ(recorder_.Messages().size(), 1u);
    EXPECT_EQ(recorder_.Messages()[0].text.rfind("指定されたファイルは既に上限サイズ以下になっています", 0), 0u);
    EXPECT_FALSE(window->Session().ListsPictures());
    EXPECT_FALSE(testsupport::FileExists(Path("out.jpg")));
}

// A file's output typed as an existing folder goes into it under the input's name.
struct IntoFolderCase {
    const char* name;
    bool plugin_file;     // a picture the holding plug-in reads, written under its JPEG name
    const char* trailing;  // after the folder's name in the box
    const char* written;   // under the folder
};

void PrintTo(const IntoFolderCase& c, std::ostream* out) { *out << c.name; }

class IntoFolder : public Run, public ::testing::WithParamInterface<IntoFolderCase> {};

TEST_P(IntoFolder, AFileRunIntoAnExistingFolderWritesUnderTheInputsName) {
    const IntoFolderCase& c = GetParam();
    if (c.plugin_file) UseHoldingPlugin();
    const std::string input = c.plugin_file ? WriteHeldPicture(Path("photo.tsh")) : WritePhoto(Path("photo.jpg"));
    const std::string folder = MakeFolder("out");
    auto window = PreparedWindow(input, "");
    const std::string typed = folder + c.trailing;
    SetText(*window, 1004, typed.c_str());
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Completed(*window); }));
    EXPECT_TRUE(recorder_.Messages().empty());
    ASSERT_TRUE(testsupport::FileExists(folder + "/" + c.written));
    EXPECT_LT(testsupport::FileSize(folder + "/" + c.written), Target());
    EXPECT_EQ(Read(Status(*window), 1020).toStdString(), folder + "/" + c.written);
    // The box keeps the folder, for the next file.
    EXPECT_EQ(window->DestinationPath(), typed);
}

INSTANTIATE_TEST_SUITE_P(Outputs, IntoFolder,
                         ::testing::Values(IntoFolderCase{"JpegFile", false, "", "photo.jpg"},
                                           IntoFolderCase{"FolderWrittenWithASlash", false, "/", "photo.jpg"},
                                           IntoFolderCase{"PluginFile", true, "", "photo.jpg"}),
                         [](const ::testing::TestParamInfo<IntoFolderCase>& param) { return std::string(param.param.name); });

// A run asks before writing over a file typed into the output box; the save dialog has asked
// about one chosen there.
struct ReplaceCase {
    const char* name;
    bool existing;  // out.jpg is there before the run
    bool typed;     // typed into the box, else chosen in the save dialog
    platform::MessageAnswer answer;
    bool asked;
    bool written;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

const ReplaceCase kReplaceCases[] = {
    {"TypedAndRefused", true, true, platform::MessageAnswer::No, true, false},
    {"TypedAndAccepted", true, true, platform::MessageAnswer::Yes, true, true},
    {"ChosenInTheSaveDialog", true, false, platform::MessageAnswer::No, false, true},
    {"TypedNewFile", false, true, platform::MessageAnswer::No, false, true},
};

class ReplaceTyped : public Run, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTyped, AsksBeforeWritingOverAnExistingOutput) {
    const ReplaceCase& c = GetParam();
    const std::string photo = WritePhoto(Path("photo.jpg"));
    const std::string output = Path("out.jpg");
    if (c.existing) testsupport::WriteText(output, "the user's own file");
    auto window = PreparedWindow(photo, c.typed ? "" : output);
    if (c.typed) SetText(*window, 1004, output.c_str());
    recorder_.ScriptAnswers({c.answer});
    Start(*window);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*window) || Completed(*window); }));
    if (c.asked) {
        const std::vector<testsupport::RecordedMessage> messages = recorder_.Messages();
        ASSERT_GE(messages.size(), 1u);
        const testsupport::RecordedMessage& question = messages[0];
        EXPECT_EQ(question.text, "出力先に同じ名前のファイルが既にあります\n置き換えますか?\n\n" + output);
        EXPECT_EQ(question.style.buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(question.owner, window.get());
    } else {
        EXPECT_TRUE(recorder_.Messages().empty());
    }
    if (c.written) {
        EXPECT_TRUE(Completed(*window));
        EXPECT_LT(testsupport::FileSize(output), Target());
    } else {
        EXPECT_FALSE(window->RunInProgress());
        EXPECT_EQ(testsupport::ReadText(output), "the user's own file");
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReplaceTyped, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace uitest
