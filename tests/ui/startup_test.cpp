// Start-up and closing: the settings file in the current directory, the defaults, the interval
// check, the command-line input and the settings written when the window goes.

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <set>

#include "tests/support/pictures.h"
#include "tests/ui/ui_fixture.h"
#include "ui/application.h"
#include "ui/command_line.h"

namespace uitest {
namespace {

using testsupport::FileExists;

const std::map<std::string, std::string> kDefaultOption = {
    {"CompMode", "0"},      {"EnableLowestQuality", "0"},   {"LowestQuality", "0"},
    {"MaxSize", "100"},     {"MaxSizeUnit", "1"},           {"OverWrite", "0"},
    {"GrayScale", "0"},     {"SearchSubFolder", "0"},       {"SaveExif", "0"},
    {"BitFillMethod", "0"}, {"FindOptimizeQuality", "1"},   {"FindOptimizeQualityInterval", "25"},
    {"ToolTip", "1"},       {"AutoCloseStatusDialog", "0"}, {"PixelLimit", "100000000"},
    {"ShrinkToFit", "0"},   {"ShrinkQuality", "75"},        {"TotalSizeTarget", "0"},
    {"Language", "auto"},
};

class StartUp : public UiTest {
protected:
    // Runs the program as main() does, in the test's current directory; `act` gets the main
    // window once it is built and may close it.
    int RunProgram(QStringList arguments, std::function<void(ui::MainWindow&)> act) {
        ui::Application app;
        app.SetFileDialogs(ScriptedDialogs());
        app.SetMessageBoxes(&boxes_);
        app.SetMainWindowReady(std::move(act));
        arguments.prepend(QStringLiteral("tessavo"));
        return app.Run(arguments);
    }
    // Queues the closing of the window, which happens once its event loop runs.
    static void CloseWhenRunning(ui::MainWindow& window) {
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    }
};

TEST_F(StartUp, WithoutSettingsFileTheDefaultsAreShownAndAllKeysAreWrittenToTheUsersOwnOnClose) {
    ASSERT_FALSE(FileExists(SettingsPath()));
    const std::string current_settings = std::filesystem::current_path().string() + "/Tessavo.ini";
    const std::string own_settings = Path("config") + "/tessavo/Tessavo.ini";
    std::optional<pipeline::InputKind> seen_kind;
    const int code = RunProgram({}, [&](ui::MainWindow& window) {
        EXPECT_EQ(Control<QComboBox>(&window, 1007)->currentIndex(), 0);
        EXPECT_EQ(Control<QComboBox>(&window, 1008)->currentText(), "KB");
        EXPECT_EQ(Control<QLineEdit>(&window, 1006)->text(), "100");
        EXPECT_EQ(Control<QLineEdit>(&window, 1023)->text(), "0");
        EXPECT_EQ(Control<QLineEdit>(&window, 1001)->text(), "");
        EXPECT_EQ(window.InfoLine(), "");
        seen_kind = window.SelectedInputKind();
        CloseWhenRunning(window);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen_kind, pipeline::InputKind::File);
    EXPECT_TRUE(recorder_.Messages().empty());

    // Without one in the current directory the file is the user's own, with both sections whole.
    EXPECT_FALSE(FileExists(current_settings));
    ASSERT_TRUE(FileExists(own_settings));
    const IniSections ini = ReadIni(own_settings);
    ASSERT_EQ(ini.count("Option"), 1u);
    ASSERT_EQ(ini.count("AdvOption"), 1u);
    EXPECT_EQ(ini.at("Option"), kDefaultOption);
    std::set<std::string> adv_keys;
    for (const auto& [key, value] : ini.at("AdvOption")) adv_keys.insert(key);
    EXPECT_EQ(adv_keys, (std::set<std::string>{"DCTMethod", "SmoothingLevel", "CustomQuantizerTable", "QuantizerTableType",
                                               "QuantizerTableY", "QuantizerTableCbCr", "ForceBaseline", "Downsampling Y",
                                               "Downsampling Cb", "Downsampling Cr", "SIMD-MMX", "SIMD-SSE", "SIMD-SSE2",
                                               "SIMD-3D Now!", "No ErrorMessage", "NotUseSusie", "NotSearchRegistry"}));
    // The instruction sets are kept as stored, on by default.
    for (const char* key : {"SIMD-MMX", "SIMD-SSE", "SIMD-SSE2", "SIMD-3D Now!"}) {
        EXPECT_EQ(ini.at("AdvOption").at(key), "1") << key;
    }
    EXPECT_EQ(ini.at("AdvOption").at("Downsampling Y"), "2x2");
}

struct IntervalCase {
    const char* stored;
    int shown;      // the value in the message
    bool refused;
};

void PrintTo(const IntervalCase& c, std::ostream* out) { *out << "Interval=" << c.stored; }

class Interval : public StartUp, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(Interval, OutsideOneToNinetyNineEndsTheProgramWithItsMessage) {
    const IntervalCase& c = GetParam();
    testsupport::WriteText(std::filesystem::current_path().string() + "/Tessavo.ini",
                           std::string("[Option]\nFindOptimizeQualityInterval=") + c.stored + "\n");
    bool window_built = false;
    const void* owner = nullptr;
    const int code = RunProgram({}, [&](ui::MainWindow& window) {
        window_built = true;
        owner = &window;
        // A window that refuses to start closes by itself; one that starts is closed here.
        if (!c.refused) CloseWhenRunning(window);
    });
    EXPECT_TRUE(window_built);
    if (!c.refused) {
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(recorder_.Messages().empty());
        return;
    }
    EXPECT_EQ(code, 1);
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Interval の設定可能範囲は1～99です (現在の設定値 : " + std::to_string(c.shown) +
                                    ")\n\niniファイルを編集し直して下さい. 終了します.");
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
    // Owned by the main window, which closes by itself once its event loop runs.
    EXPECT_NE(messages[0].owner, nullptr);
    EXPECT_EQ(messages[0].owner, owner);
    // The closing still saves the settings, the value as it was read.
    const IniSections ini = ReadIni(std::filesystem::current_path().string() + "/Tessavo.ini");
    ASSERT_EQ(ini.count("Option"), 1u);
    EXPECT_EQ(ini.at("Option").at("FindOptimizeQualityInterval"), std::to_string(c.shown));
    EXPECT_EQ(ini.at("Option").at("MaxSize"), "100");
}

INSTANTIATE_TEST_SUITE_P(Values, Interval,
                         ::testing::Values(IntervalCase{"0", 0, true}, IntervalCase{"100", 100, true},
                                           IntervalCase{"abc", 0, true}, IntervalCase{"1", 1, false},
                                           IntervalCase{"99", 99, false}));

// A settings file saved as UTF-16 is said to be so at start, in a warning the window owns; the
// window shows the defaults, and closing leaves the file as it was.
TEST_F(StartUp, AUtf16SettingsFileIsSaidTheDefaultsServeAndItIsNotWrittenOver) {
    const std::string settings = std::filesystem::current_path().string() + "/Tessavo.ini";
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Option]\r\nMaxSize=300\r\n")) utf16 += std::string{c, '\0'};
    testsupport::WriteText(settings, utf16);
    QString shown_size;
    const void* owner = nullptr;
    const int code = RunProgram({}, [&](ui::MainWindow& window) {
        shown_size = Control<QLineEdit>(&window, 1006)->text();
        owner = &window;
        CloseWhenRunning(window);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown_size, "100");
    const auto messages = recorder_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "設定ファイルがUTF-16で保存されているため既定の設定を使います\n"
                                "UTF-8で保存し直して下さい. それまで設定は保存されません\n\n" + settings);
    EXPECT_EQ(messages[0].title, "Tessavo");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, owner);
    EXPECT_EQ(testsupport::ReadText(settings), utf16);
}

TEST_F(StartUp, OnlyTheFirstArgumentIsLoaded) {
    const std::string first = Path("first.jpg");
    const std::string second = Path("second.jpg");
    testsupport::WriteJpeg(first, testsupport::PhotoLike(64, 48));
    testsupport::WriteJpeg(second, testsupport::PhotoLike(32, 16));
    QString shown;
    QString info;
    RunProgram({QString::fromStdString(first), QString::fromStdString(second)}, [&](ui::MainWindow& window) {
        shown = Control<QLineEdit>(&window, 1001)->text();
        info = window.InfoLine();
        CloseWhenRunning(window);
    });
    EXPECT_EQ(shown.toStdString(), first);
    EXPECT_TRUE(info.startsWith(QStringLiteral("画像情報 : 64 x 48 (24 bit, "))) << info.toStdString();
    EXPECT_TRUE(recorder_.Messages().empty());
}

// What the command line asks for: the window with its first input, or a text printed instead.
struct CommandLineCase {
    const char* name;
    QStringList arguments;  // after the program's name
    ui::DesktopCommandLine::Action action;
    std::optional<QString> input;
    const char* printed;  // a part of the text, for Print and Refuse
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, OpensTheWindowOrPrints) {
    const CommandLineCase& c = GetParam();
    using Action = ui::DesktopCommandLine::Action;
    // The program's name and version as main() sets them, for this test's time.
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8"));
    const ui::DesktopCommandLine line = ui::ReadDesktopCommandLine(QStringList{QStringLiteral("tessavo")} + c.arguments);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.input, c.input);
    if (c.action == Action::Open) {
        EXPECT_TRUE(line.text.isEmpty());
    } else {
        EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.printed))) << line.text.toStdString();
    }
}

using Action = ui::DesktopCommandLine::Action;
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(CommandLineCase{"Nothing", {}, Action::Open, std::nullopt, ""},
                      CommandLineCase{"APicture", {"photo.jpg"}, Action::Open, QStringLiteral("photo.jpg"), ""},
                      CommandLineCase{"TwoPictures", {"a.jpg", "b.jpg"}, Action::Open, QStringLiteral("a.jpg"), ""},
                      CommandLineCase{"ANameLikeAnOption", {"--", "-a.jpg"}, Action::Open, QStringLiteral("-a.jpg"), ""},
                      CommandLineCase{"Help", {"--help"}, Action::Print, std::nullopt, "--version"},
                      CommandLineCase{"HelpBeforeAPicture", {"-h", "a.jpg"}, Action::Print, std::nullopt, "--help"},
                      CommandLineCase{"HelpAll", {"--help-all"}, Action::Print, std::nullopt, "--version"},
                      CommandLineCase{"Version", {"--version"}, Action::Print, std::nullopt, "Tessavo 9.8\n"},
                      CommandLineCase{"UnknownOption", {"--bogus"}, Action::Refuse, std::nullopt, "bogus"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace uitest
