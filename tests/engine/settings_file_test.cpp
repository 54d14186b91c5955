#include "engine/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/support/settings_expect.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::AdvOptionSettings;
using engine::OptionSettings;
using testsupport::TempDir;

struct Loaded {
    OptionSettings option;
    AdvOptionSettings adv;
};

Loaded LoadFrom(const std::string& path) {
    Loaded loaded;  // zero-filled, as the main window holds the records before loading
    engine::LoadSettings(engine::Profile(path), loaded.option, loaded.adv);
    return loaded;
}

std::vector<std::string> KeysInOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (line.rfind('[', 0) == 0) keys.push_back(line);
        else if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
    }
    return keys;
}

TEST(SettingsFile, MissingFileGivesTheDefaultsAndIsNotCreatedByLoading) {
    TempDir dir;
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    testsupport::ExpectSameRecords(loaded.option, engine::DefaultOptionSettings());
    testsupport::ExpectSameRecords(loaded.adv, engine::DefaultAdvOptionSettings());
    EXPECT_EQ(engine::TargetBytes(loaded.option.MaxSize, loaded.option.MaxSizeUnit), 100u * 1024u);
    EXPECT_FALSE(testsupport::FileExists(dir / "Tessavo.ini"));
}

TEST(SettingsFile, FirstSaveWritesAll31KeysInOrderAndOurOwnAfterThem) {
    TempDir dir;
    engine::Profile profile(dir / "Tessavo.ini");
    engine::SaveSettings(profile, engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    const std::vector<std::string> expected = {
        "[Option]", "CompMode", "EnableLowestQuality", "LowestQuality", "MaxSize", "MaxSizeUnit", "OverWrite",
        "GrayScale", "SearchSubFolder", "SaveExif", "BitFillMethod", "FindOptimizeQuality",
        "FindOptimizeQualityInterval", "ToolTip", "AutoCloseStatusDialog", "PixelLimit", "ShrinkToFit", "ShrinkQuality", "[AdvOption]", "DCTMethod",
        "SmoothingLevel", "CustomQuantizerTable", "QuantizerTableType", "ForceBaseline", "No ErrorMessage",
        "NotUseSusie", "NotSearchRegistry", "QuantizerTableY", "QuantizerTableCbCr", "Downsampling Y",
        "Downsampling Cb", "Downsampling Cr", "SIMD-MMX", "SIMD-SSE", "SIMD-SSE2", "SIMD-3D Now!"};
    const std::string text = testsupport::ReadText(dir / "Tessavo.ini");
    EXPECT_EQ(KeysInOrder(text), expected);
    EXPECT_NE(text.find("QuantizerTableY=16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,66,14,13,16,24,40,57,69,57,"
                        "14,17,22,29,51,87,80,62,18,22,37,56,68,109,103,77,24,36,55,64,81,104,113,92,49,64,78,87,"
                        "103,121,120,101,72,92,95,98,112,100,103,99\n"),
              std::string::npos);
    EXPECT_NE(text.find("Downsampling Y=2x2\n"), std::string::npos);
    EXPECT_NE(text.find("PixelLimit=100000000\n"), std::string::npos);
    EXPECT_NE(text.find("ShrinkToFit=0\nShrinkQuality=75\n"), std::string::npos);
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"Tessavo.ini"});
}

TEST(SettingsFile, SaveThenLoadGivesTheSameRecords) {
    TempDir dir;
    OptionSettings option = engine::DefaultOptionSettings();
    option.CompMode = 3;
    option.EnableLowestQuality = 1;
    option.LowestQuality = 42;
    option.MaxSize = 1234;
    option.MaxSizeUnit = 2;
    option.GrayScale = 1;
    option.SearchSubFolder = 1;
    option.SaveExif = 1;
    option.BitFillMethod = 1;
    option.FindOptimizeQuality = 0;
    option.FindOptimizeQualityInterval = 7;
    option.ToolTip = 0;
    option.OverWrite = 1;
    option.AutoCloseStatusDialog = 1;
    option.ShrinkToFit = 1;
    option.ShrinkQuality = 61;
    AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    adv.DCTMethod = 2;
    adv.SmoothingLevel = 55;
    adv.CustomQuantizerTable = 1;
    adv.QuantizerTableType = 1;
    for (int i = 0; i < 64; ++i) adv.QuantizerTableY[i] = i * 3 - 5, adv.QuantizerTableCbCr[i] = 1000 + i;
    adv.ForceBaseline = 0;
    adv.DownsamplingY = {4, 1};
    adv.DownsamplingCb = {2, 2};
    adv.DownsamplingCr = {1, 3};
    adv.SimdEnabled = {1, 4, 8, 0};
    adv.NoErrorMessage = 1;
    adv.NotUseSusie = 1;
    adv.NotSearchRegistry = 1;
    engine::Profile profile(dir / "Tessavo.ini");
    engine::SaveSettings(profile, option, adv);
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    testsupport::ExpectSameRecords(loaded.option, option);
    testsupport::ExpectSameRecords(loaded.adv, adv);
}

TEST(SettingsFile, TableStringsAreParsedPieceByPiece) {
    const struct {
        const char* text;
        std::vector<int32_t> leading;  // the first entries; the rest stay 0
    } cases[] = {
        {"1,,2", {1, 2}},
        {"", {}},
        {",5,", {5}},
        {" 7, -3,abc,12abc", {7, -3, 0, 12}},
    };
    for (const auto& c : cases) {
        engine::QuantTable table{};
        engine::ParseQuantTable(c.text, table);
        engine::QuantTable expected{};
        std::copy(c.leading.begin(), c.leading.end(), expected.begin());
        EXPECT_EQ(table, expected) << '"' << c.text << '"';
    }
}

TEST(SettingsFile, TableStringBeyond64ValuesIsCutAt64) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += std::to_string(i) + ",";
    engine::QuantTable table{};
    engine::ParseQuantTable(text, table);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(table[i], i + 1);
}

TEST(SettingsFile, SamplingPairsSplitAtLowerCaseX) {
    const struct {
        const char* text;
        engine::SamplingFactors factors;
    } cases[] = {{"2x2", {2, 2}}, {"2", {2, 0}}, {"2x", {2, 0}}, {"2X2", {2, 0}},
                 {"x3", {3, 0}},  {"", {0, 0}},  {"1x1x5", {1, 1}}, {"4x-1", {4, -1}}};
    for (const auto& c : cases) EXPECT_EQ(engine::ParseSampling(c.text), c.factors) << '"' << c.text << '"';
}

TEST(SettingsFile, PresentEmptyAndAbsentKeysReadDifferently) {
    TempDir dir;
    testsupport::WriteText(dir / "Tessavo.ini",
                           "[AdvOption]\nQuantizerTableY=\nQuantizerTableCbCr=1,,2\nDownsampling Cb=2x\n"
                           "[Option]\nMaxSize=\nFindOptimizeQualityInterval=abc\nLowestQuality= 42\nCompMode=-1\n");
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    EXPECT_EQ(loaded.adv.QuantizerTableY, engine::QuantTable{});
    engine::QuantTable chroma{};
    chroma[0] = 1;
    chroma[1] = 2;
    EXPECT_EQ(loaded.adv.QuantizerTableCbCr, chroma);
    EXPECT_EQ(loaded.adv.DownsamplingCb, (engine::SamplingFactors{2, 0}));
    EXPECT_EQ(loaded.adv.DownsamplingY, (engine::SamplingFactors{2, 2}));  // absent: default
    EXPECT_EQ(loaded.option.MaxSize, 100);                                   // empty: default
    EXPECT_EQ(loaded.option.FindOptimizeQualityInterval, 0);                 // not a number: 0
    EXPECT_EQ(loaded.option.LowestQuality, 42);
    EXPECT_EQ(loaded.option.CompMode, -1);  // no range check on loading
}

TEST(SettingsFile, IntervalCheck) {
    const struct {
        int32_t interval;
        bool refused;
    } cases[] = {{0, true}, {100, true}, {-3, true}, {1, false}, {25, false}, {99, false}};
    for (const auto& c : cases) {
        OptionSettings option;
        option.FindOptimizeQualityInterval = c.interval;
        EXPECT_EQ(engine::IntervalCheckMessage(option).has_value(), c.refused) << c.interval;
    }
    OptionSettings option;
    option.FindOptimizeQualityInterval = 100;
    EXPECT_EQ(*engine::IntervalCheckMessage(option),
              "Interval の設定可能範囲は1～99です (現在の設定値 : 100)\n\niniファイルを編集し直して下さい. 終了します.");
}

TEST(SettingsFile, UnknownKeysCommentsAndOrderSurviveASave) {
    TempDir dir;
    testsupport::WriteText(dir / "Tessavo.ini",
                           "; written by hand\n[option]\nMyNote=keep me\ncompmode=2\n\n[Other]\nx=1\n");
    engine::Profile profile(dir / "Tessavo.ini");
    engine::SaveSettings(profile, engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    const std::string text = testsupport::ReadText(dir / "Tessavo.ini");
    EXPECT_EQ(text.rfind("; written by hand\n[option]\nMyNote=keep me\ncompmode=0\nEnableLowestQuality=0\n", 0), 0u)
        << text;
    const std::vector<std::string> keys = KeysInOrder(text);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "[Other]"), 1);
    // [Other] keeps its place; the new section with its 17 keys follows it.
    EXPECT_EQ(keys[keys.size() - 19], "x");
    EXPECT_EQ(keys[keys.size() - 18], "[AdvOption]");
}

TEST(SettingsFile, CrlfFilesAreReadAndKeepTheirLineEnds) {
    TempDir dir;
    testsupport::WriteText(dir / "Tessavo.ini", "[Option]\r\nMaxSize=250\r\nDownsampling Y=1x1\r\n[AdvOption]\r\n"
                                                "Downsampling Y=1x2\r\n");
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    EXPECT_EQ(loaded.option.MaxSize, 250);
    EXPECT_EQ(loaded.adv.DownsamplingY, (engine::SamplingFactors{1, 2}));
    engine::Profile profile(dir / "Tessavo.ini");
    profile.WriteProfileInt("Option", "MaxSize", 300);
    EXPECT_EQ(testsupport::ReadText(dir / "Tessavo.ini"),
              "[Option]\r\nMaxSize=300\r\nDownsampling Y=1x1\r\n[AdvOption]\r\nDownsampling Y=1x2\r\n");
}

TEST(SettingsFile, GarbageFileLoadsWithoutHarmAndIsRepairedBySaving) {
    TempDir dir;
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3));
    testsupport::WriteFile(dir / "Tessavo.ini", garbage);
    LoadFrom(dir / "Tessavo.ini");
    engine::Profile profile(dir / "Tessavo.ini");
    engine::SaveSettings(profile, engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    testsupport::ExpectSameRecords(loaded.option, engine::DefaultOptionSettings());
    testsupport::ExpectSameRecords(loaded.adv, engine::DefaultAdvOptionSettings());
}

TEST(SettingsFile, GarbageInEveryKeyReadsAsNumbersOrZero) {
    TempDir dir;
    std::string text = "[Option]\n";
    for (const char* key : {"CompMode", "MaxSize", "MaxSizeUnit", "LowestQuality"}) text += std::string(key) + "=\x01\xff??\n";
    text += "MaxSize=99999999999999\n[AdvOption]\nQuantizerTableY=,,,,\nDownsampling Y=xx\nSIMD-MMX=zz\n";
    testsupport::WriteText(dir / "Tessavo.ini", text);
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    EXPECT_EQ(loaded.option.CompMode, 0);
    EXPECT_EQ(loaded.option.MaxSize, 0);  // the first MaxSize line wins
    EXPECT_EQ(loaded.adv.QuantizerTableY, engine::QuantTable{});
    EXPECT_EQ(loaded.adv.DownsamplingY, (engine::SamplingFactors{0, 0}));
    EXPECT_EQ(loaded.adv.SimdEnabled.MMX, 0);
    EXPECT_EQ(engine::ParseLeadingInt("99999999999999"), INT32_MAX);
    EXPECT_EQ(engine::ParseLeadingInt("-99999999999999"), INT32_MIN);
}

// A settings file that is a FIFO (or cannot be read at all) gives the defaults at once and is
// never written over.
TEST(SettingsFile, AFifoInPlaceOfTheFileGivesTheDefaults) {
    TempDir dir;
    const std::string path = dir / "Tessavo.ini";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    engine::Profile profile(path);
    EXPECT_FALSE(profile.Readable());
    const Loaded loaded = LoadFrom(path);
    testsupport::ExpectSameRecords(loaded.option, engine::DefaultOptionSettings());
    engine::SaveSettings(profile, loaded.option, loaded.adv);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// The current directory's Tessavo.ini when there is one (portable use, scripts); otherwise the
// user's configuration folder, made when the file is first written.
TEST(SettingsFile, TheFileLiesInTheCurrentDirectoryOrTheUsersConfiguration) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "work").c_str(), 0755), 0);
    const std::string config = dir / "config";
    testsupport::ScopedEnvironment xdg("XDG_CONFIG_HOME", config);
    const std::string user_file = config + "/tessavo/Tessavo.ini";
    EXPECT_EQ(engine::SettingsFileFor(dir / "work"), user_file);

    engine::Profile profile(engine::SettingsFileFor(dir / "work"));
    engine::SaveSettings(profile, engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    EXPECT_TRUE(testsupport::FileExists(user_file));  // the folders were made

    testsupport::WriteText(dir / "work/Tessavo.ini", "[Option]\nMaxSize=7\n");
    EXPECT_EQ(engine::SettingsFileFor(dir / "work"), dir / "work/Tessavo.ini");

    testsupport::ScopedEnvironment no_xdg("XDG_CONFIG_HOME", std::nullopt);
    testsupport::ScopedEnvironment home("HOME", dir / "home");
    EXPECT_EQ(engine::SettingsFileFor(dir / "elsewhere"), dir / "home/.config/tessavo/Tessavo.ini");
}

// A quality is 0 to 100 (a shrink quality 1 to 100) whatever the file says, a pixel limit a
// positive count, and shrinking on or off.
TEST(SettingsFile, ValuesWithARangeAreHeldToIt) {
    TempDir dir;
    const struct {
        const char* lowest;
        const char* pixels;
        const char* shrink;
        const char* shrink_quality;
        int32_t lowest_read;
        int32_t pixels_read;
        int32_t shrink_read;
        int32_t shrink_quality_read;
    } cases[] = {{"99999999999", "0", "7", "0", 100, 100000000, 1, 1},
                 {"-7", "-5", "0", "101", 0, 100000000, 0, 100},
                 {"55", "1000", "1", "60", 55, 1000, 1, 60},
                 {"abc", "2147483647", "x", "", 0, INT32_MAX, 0, 75}};
    for (const auto& c : cases) {
        testsupport::WriteText(dir / "Tessavo.ini", std::string("[Option]\nLowestQuality=") + c.lowest +
                                                        "\nPixelLimit=" + c.pixels + "\nShrinkToFit=" + c.shrink +
                                                        "\nShrinkQuality=" + c.shrink_quality + "\n");
        const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
        EXPECT_EQ(loaded.option.LowestQuality, c.lowest_read) << c.lowest;
        EXPECT_EQ(loaded.option.PixelLimit, c.pixels_read) << c.pixels;
        EXPECT_EQ(loaded.option.ShrinkToFit, c.shrink_read) << c.shrink;
        EXPECT_EQ(loaded.option.ShrinkQuality, c.shrink_quality_read) << c.shrink_quality;
    }
}

}  // namespace
