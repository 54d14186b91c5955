/*
 * Tests the engine's settings file: loading it into the OptionSettings and AdvOptionSettings
 * records, saving them, the per-key parsers, how out-of-range values are held on reading, where
 * the file lies, and how a save keeps content it does not own. The helpers LoadFrom, SaveTo and
 * SaveDefaultsTo wrap LoadSettings and SaveSettings. kDefaultFile is the exact text of a save with
 * every key at its default. WithCrLf, Replaced and Joined build variants of it, and KeysInOrder
 * reduces a file to its headers and key names for order checks. Each test works in its own
 * TempDir, and looping tests rewrite one path for every case.
 */
#include "engine/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include "tests/support/settings_expect.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::AdvOptionSettings;
using engine::OptionSettings;
using testsupport::TempDir;

// The two records of a LoadSettings result without its file state, so each can be compared field
// by field with its default.
struct Loaded {
    OptionSettings option;
    AdvOptionSettings adv;
};

// Desktop is the default front end. The SettingsFileState is dropped, so tests that check Missing,
// Unreadable, Utf16 or Read call LoadSettings directly.
Loaded LoadFrom(const std::string& path, engine::FrontEnd front_end = engine::FrontEnd::Desktop) {
    const engine::Settings settings = engine::LoadSettings(path, front_end).settings;
    return {settings.option, settings.adv};
}

// Builds the Settings from the records in the order option then adv, and returns SaveSettings'
// success flag.
bool SaveTo(const std::string& path, const OptionSettings& option, const AdvOptionSettings& adv) {
    return engine::SaveSettings(path, {option, adv});
}

// Used both for the first-save checks and to see what a save does to a file that already exists.
bool SaveDefaultsTo(const std::string& path) { return engine::SaveSettings(path, engine::DefaultSettings()); }

// A settings file as the program writes it, with every key at its default.
const std::string kDefaultFile =
    "[Option]\nCompMode=0\nEnableLowestQuality=0\nLowestQuality=0\nMaxSize=100\nMaxSizeUnit=1\nOverWrite=0\n"
    "GrayScale=0\nSearchSubFolder=0\nSaveExif=0\nBitFillMethod=0\nFindOptimizeQuality=1\n"
    "FindOptimizeQualityInterval=25\nToolTip=1\nAutoCloseStatusDialog=0\nPixelLimit=100000000\nShrinkToFit=0\n"
    "ShrinkQuality=75\nTotalSizeTarget=0\nLanguage=auto\n[AdvOption]\nDCTMethod=1\nSmoothingLevel=0\n"
    "CustomQuantizerTable=0\nQuantizerTableType=0\n"
    "ForceBaseline=1\nNo ErrorMessage=0\nNotUseSusie=0\nNotSearchRegistry=0\n"
    "QuantizerTableY=16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,66,14,13,16,24,40,57,69,57,14,17,22,29,51,87,80,62,"
    "18,22,37,56,68,109,103,77,24,36,55,64,81,104,113,92,49,64,78,87,103,121,120,101,72,92,95,98,112,100,103,99\n"
    "QuantizerTableCbCr=17,18,24,47,99,99,99,99,18,21,26,66,99,99,99,99,24,26,56,99,99,99,99,99,47,66,99,99,99,99,99,"
    "99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99\n"
    "Downsampling Y=2x2\nDownsampling Cb=1x1\nDownsampling Cr=1x1\nSIMD-MMX=1\nSIMD-SSE=1\nSIMD-SSE2=1\n"
    "SIMD-3D Now!=1\n";

// Appended, not "text" + std::string(...): GCC 12 at -O3 takes that operator+ for an overlapping
// memcpy and warns (-Wrestrict) where nothing overlaps.
std::string Joined(std::string_view first, std::string_view second) {
    // Joined("[", "Option") gives "[Option]".
    std::string text(first);
    text.append(second);
    return text;
}

// Each '\n' becomes "\r\n" and every other byte is kept, so "a\nb" gives "a\r\nb". Text that
// already has "\r\n" would get "\r\r\n", so it is fed LF-only text.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Only the first match is replaced. A missing `from` fails the test with the searched text and
// leaves the text unchanged, so the remaining checks still run.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A line starting with '[' is kept whole as a header, even if it holds '='. Other lines are cut at
// their first '=' to give the key name. Comments and blank lines are dropped. The trailing '\r' is
// removed, so CRLF and LF files give the same list.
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

// Loading twice, once for the state and once for the records, must still leave no file behind. The
// default MaxSize of 100 with its default unit is expected to come to 100 * 1024 target bytes.
TEST(SettingsFile, MissingFileGivesTheDefaultsAndIsNotCreatedByLoading) {
    TempDir dir;
    EXPECT_EQ(engine::LoadSettings(dir / "Tessavo.ini", engine::FrontEnd::Desktop).file,
              engine::SettingsFileState::Missing);
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    testsupport::ExpectSameRecords(loaded.option, engine::DefaultOptionSettings());
    testsupport::ExpectSameRecords(loaded.adv, engine::DefaultAdvOptionSettings());
    EXPECT_EQ(engine::TargetBytes(loaded.option.MaxSize, loaded.option.MaxSizeUnit), 100u * 1024u);
    EXPECT_FALSE(testsupport::FileExists(dir / "Tessavo.ini"));
}

// The list holds both section headers and every key in file order. The spaces in names such as "No
// ErrorMessage" and "Downsampling Y" are part of the keys.
TEST(SettingsFile, FirstSaveWritesAll31KeysInOrderAndOurOwnAfterThem) {
    TempDir dir;
    EXPECT_TRUE(SaveDefaultsTo(dir / "Tessavo.ini"));
    const std::vector<std::string> expected = {
        "[Option]", "CompMode", "EnableLowestQuality", "LowestQuality", "MaxSize", "MaxSizeUnit", "OverWrite",
        "GrayScale", "SearchSubFolder", "SaveExif", "BitFillMethod", "FindOptimizeQuality",
        "FindOptimizeQualityInterval", "ToolTip", "AutoCloseStatusDialog", "PixelLimit", "ShrinkToFit", "ShrinkQuality",
        "TotalSizeTarget", "Language", "[AdvOption]", "DCTMethod", "SmoothingLevel", "CustomQuantizerTable",
        "QuantizerTableType", "ForceBaseline", "No ErrorMessage",
        "NotUseSusie", "NotSearchRegistry", "QuantizerTableY", "QuantizerTableCbCr", "Downsampling Y",
        "Downsampling Cb", "Downsampling Cr", "SIMD-MMX", "SIMD-SSE", "SIMD-SSE2", "SIMD-3D Now!"};
    const std::string text = testsupport::ReadText(dir / "Tessavo.ini");
    EXPECT_EQ(KeysInOrder(text), expected);
    // These spot checks run before the whole-text compare, so a single wrong key shows up as its
    // own failure.
    EXPECT_NE(text.find("QuantizerTableY=16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,66,14,13,16,24,40,57,69,57,"
                        "14,17,22,29,51,87,80,62,18,22,37,56,68,109,103,77,24,36,55,64,81,104,113,92,49,64,78,87,"
                        "103,121,120,101,72,92,95,98,112,100,103,99\n"),
              std::string::npos);
    EXPECT_NE(text.find("Downsampling Y=2x2\n"), std::string::npos);
    EXPECT_NE(text.find("PixelLimit=100000000\n"), std::string::npos);
    EXPECT_NE(text.find("ShrinkToFit=0\nShrinkQuality=75\n"), std::string::npos);
    EXPECT_EQ(text, kDefaultFile);
    // The folder holding only the ini shows that saving leaves no other file beside it.
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"Tessavo.ini"});
}

// Every field is set off its default, so a key that is not written or not read fails the round
// trip.
TEST(SettingsFile, SaveThenLoadGivesTheSameRecords) {
    TempDir dir;
    OptionSettings option = engine::DefaultOptionSettings();
    option.CompMode = engine::kCompOptimizedProgressive;
    option.EnableLowestQuality = true;
    option.LowestQuality = 42;
    option.MaxSize = 1234;
    option.MaxSizeUnit = engine::kUnitMB;
    option.GrayScale = true;
    option.SearchSubFolder = true;
    option.SaveExif = true;
    option.BitFillMethod = engine::kBitFillRepeated;
    option.FindOptimizeQuality = false;
    option.FindOptimizeQualityInterval = 7;
    option.ToolTip = false;
    option.OverWrite = true;
    option.AutoCloseStatusDialog = true;
    option.ShrinkToFit = true;
    option.ShrinkQuality = 61;
    option.Language = "en";
    AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    adv.DCTMethod = engine::kDctIntegerFast;
    adv.SmoothingLevel = 55;
    adv.CustomQuantizerTable = true;
    adv.QuantizerTableType = engine::kChrominanceTable;
    // The comma operator fills both tables at each index. Y gets 0, 3, ... 189. CbCr gets 65472 to
    // 65535, so its last entry sits exactly at the top of the table range that loading keeps.
    for (int i = 0; i < 64; ++i) adv.QuantizerTableY[i] = i * 3, adv.QuantizerTableCbCr[i] = 65472 + i;
    adv.ForceBaseline = false;
    adv.DownsamplingY = {4, 1};
    adv.DownsamplingCb = {2, 2};
    adv.DownsamplingCr = {1, 3};
    adv.SimdEnabled = {true, false, true, false};
    adv.NoErrorMessage = true;
    adv.NotUseSusie = true;
    adv.NotSearchRegistry = true;
    EXPECT_TRUE(SaveTo(dir / "Tessavo.ini", option, adv));
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    testsupport::ExpectSameRecords(loaded.option, option);
    testsupport::ExpectSameRecords(loaded.adv, adv);
}

// The cases fix these rules. Empty pieces are skipped, so "1,,2" fills slots 0 and 1. A
// non-numeric piece still takes a slot, as 0. Leading spaces are allowed, and digits before junk
// count, so "12abc" reads 12.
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
        // Slots past the listed values are expected to stay at the 0 the table was built with.
        std::copy(c.leading.begin(), c.leading.end(), expected.begin());
        EXPECT_EQ(table, expected) << '"' << c.text << '"';
    }
}

// Values 65 to 100 are dropped, and the first 64 land in order, so table[i] is i + 1.
TEST(SettingsFile, TableStringBeyond64ValuesIsCutAt64) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += std::to_string(i) + ",";
    engine::QuantTable table{};
    engine::ParseQuantTable(text, table);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(table[i], i + 1);
}

// Only a lowercase 'x' splits, so "2X2" stops at the 'X' and gives {2, 0}. "x3" gives 3 as the
// first factor, and a third piece is ignored. ParseSampling itself keeps -1, so the range limits
// come from loading, not from here.
TEST(SettingsFile, SamplingPairsSplitAtLowerCaseX) {
    const struct {
        const char* text;
        engine::SamplingFactors factors;
    } cases[] = {{"2x2", {2, 2}}, {"2", {2, 0}}, {"2x", {2, 0}}, {"2X2", {2, 0}},
                 {"x3", {3, 0}},  {"", {0, 0}},  {"1x1x5", {1, 1}}, {"4x-1", {4, -1}}};
    for (const auto& c : cases) EXPECT_EQ(engine::ParseSampling(c.text), c.factors) << '"' << c.text << '"';
}

// [AdvOption] comes before [Option], so section order does not matter. An empty table reads as all
// zeros, but an empty MaxSize keeps its default of 100. "2x" parses as {2, 0}, and loading then
// raises the 0 to 1.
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
    EXPECT_EQ(loaded.adv.DownsamplingCb, (engine::SamplingFactors{2, 1}));  // the missing factor held to 1
    EXPECT_EQ(loaded.adv.DownsamplingY, (engine::SamplingFactors{2, 2}));  // absent: default
    EXPECT_EQ(loaded.option.MaxSize, 100);                                   // empty: default
    // Text that is not a number reads as 0, not as the default of 25.
    EXPECT_EQ(loaded.option.FindOptimizeQualityInterval, 0);                 // not a number: 0
    EXPECT_EQ(loaded.option.LowestQuality, 42);
    EXPECT_EQ(loaded.option.CompMode, 0);  // no such mode: the default
}

// The cases show 1 to 99 are accepted, and 0, negatives and 100 are refused. Loading keeps 100 as
// written (see EveryKeyIsHeldToItsRangeOnReading), so this check is what refuses it.
TEST(SettingsFile, IntervalCheck) {
    const struct {
        int32_t interval;
        bool refused;
    } cases[] = {{0, true}, {100, true}, {-3, true}, {1, false}, {25, false}, {99, false}};
    for (const auto& c : cases) {
        OptionSettings option;
        option.FindOptimizeQualityInterval = c.interval;
        EXPECT_EQ(engine::IntervalCheck(option).has_value(), c.refused) << c.interval;
    }
    OptionSettings option;
    option.FindOptimizeQualityInterval = 100;
    const std::optional<engine::Report> refusal = engine::IntervalCheck(option);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, engine::Reason::interval_out_of_range);
    EXPECT_EQ(refusal->number, 100);
}

TEST(SettingsFile, UnknownKeysCommentsAndOrderSurviveASave) {
    TempDir dir;
    // This file has a comment, a lowercase section and key, a key the program does not know, and a
    // foreign section. The expected text shows each of them kept.
    testsupport::WriteText(dir / "Tessavo.ini",
                           "; written by hand\n[option]\nMyNote=keep me\ncompmode=2\n\n[Other]\nx=1\n");
    EXPECT_TRUE(SaveDefaultsTo(dir / "Tessavo.ini"));
    const std::string text = testsupport::ReadText(dir / "Tessavo.ini");
    // "compmode" is updated in place with its own spelling, so matching ignores case. The missing
    // Option keys follow directly after it.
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
    // The "Downsampling Y" under [Option] must not count, so the AdvOption value 1x2 is read. Keys
    // count only inside their own section.
    testsupport::WriteText(dir / "Tessavo.ini", "[Option]\r\nMaxSize=250\r\nDownsampling Y=1x1\r\n[AdvOption]\r\n"
                                                "Downsampling Y=1x2\r\n");
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    EXPECT_EQ(loaded.option.MaxSize, 250);
    EXPECT_EQ(loaded.adv.DownsamplingY, (engine::SamplingFactors{1, 2}));
    // Profile is used directly. Saving it changes only MaxSize and keeps CRLF, and, unlike
    // SaveSettings, it adds none of the missing keys.
    engine::Profile profile(dir / "Tessavo.ini");
    profile.WriteProfileInt("Option", "MaxSize", 300);
    EXPECT_TRUE(profile.Save());
    EXPECT_EQ(testsupport::ReadText(dir / "Tessavo.ini"),
              "[Option]\r\nMaxSize=300\r\nDownsampling Y=1x1\r\n[AdvOption]\r\nDownsampling Y=1x2\r\n");
}

TEST(SettingsFile, GarbageFileLoadsWithoutHarmAndIsRepairedBySaving) {
    TempDir dir;
    std::vector<uint8_t> garbage(4096);
    // A fixed formula, so every run writes the same bytes.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3));
    testsupport::WriteFile(dir / "Tessavo.ini", garbage);
    // The result is discarded. Loading only has to return without harm.
    LoadFrom(dir / "Tessavo.ini");
    EXPECT_TRUE(SaveDefaultsTo(dir / "Tessavo.ini"));
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    testsupport::ExpectSameRecords(loaded.option, engine::DefaultOptionSettings());
    testsupport::ExpectSameRecords(loaded.adv, engine::DefaultAdvOptionSettings());
}

TEST(SettingsFile, GarbageInEveryKeyReadsAsNumbersOrZero) {
    TempDir dir;
    std::string text = "[Option]\n";
    // Each of these keys gets a control byte and a 0xFF byte, and each is expected to read as a
    // number or 0.
    for (const char* key : {"CompMode", "MaxSize", "MaxSizeUnit", "LowestQuality"}) text += std::string(key) + "=\x01\xff??\n";
    text += "MaxSize=99999999999999\n[AdvOption]\nQuantizerTableY=,,,,\nDownsampling Y=xx\nSIMD-MMX=zz\n";
    testsupport::WriteText(dir / "Tessavo.ini", text);
    const Loaded loaded = LoadFrom(dir / "Tessavo.ini");
    EXPECT_EQ(loaded.option.CompMode, 0);
    // The later MaxSize line is ignored even though it is a valid number.
    EXPECT_EQ(loaded.option.MaxSize, 0);  // the first MaxSize line wins
    EXPECT_EQ(loaded.adv.QuantizerTableY, engine::QuantTable{});
    // "xx" parses as 0 and 0, and both are raised to 1.
    EXPECT_EQ(loaded.adv.DownsamplingY, (engine::SamplingFactors{1, 1}));  // 0 x 0, held to the smallest factor
    EXPECT_EQ(loaded.adv.SimdEnabled.MMX, 0);
    // ParseLeadingInt saturates at the int32 limits instead of wrapping.
    EXPECT_EQ(engine::ParseLeadingInt("99999999999999"), INT32_MAX);
    EXPECT_EQ(engine::ParseLeadingInt("-99999999999999"), INT32_MIN);
}

// A settings file that is a FIFO (or cannot be read at all) gives the defaults at once and is
// never written over.
TEST(SettingsFile, AFifoInPlaceOfTheFileGivesTheDefaults) {
    TempDir dir;
    const std::string path = dir / "Tessavo.ini";
    // With no writer on the pipe, a plain open for reading would block, so this test would hang if
    // loading did not check the file type first.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    const engine::LoadedSettings loaded = engine::LoadSettings(path, engine::FrontEnd::Desktop);
    EXPECT_EQ(loaded.file, engine::SettingsFileState::Unreadable);
    EXPECT_EQ(loaded.settings, engine::DefaultSettings());
    EXPECT_FALSE(engine::SaveSettings(path, loaded.settings));
    // lstat looks at the path itself, so this confirms the FIFO was not replaced by a regular
    // file.
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file saved as UTF-16 gives no key this reader could take: loading says so, the defaults
// serve, and saving leaves the file as it was.
TEST(SettingsFile, AUtf16FileIsToldGivesTheDefaultsAndIsNeverWrittenOver) {
    TempDir dir;
    const std::string path = dir / "Tessavo.ini";
    std::string utf16le = "\xFF\xFE";
    // UTF-16LE has a leading FF FE mark and a zero byte after each ASCII character. The big-endian
    // text has no mark, so it is also taken as UTF-16 without one.
    for (const char c : std::string("[Option]\r\nMaxSize=300\r\nGrayScale=1\r\n")) utf16le += std::string{c, '\0'};
    std::string utf16be;
    for (const char c : std::string("[Option]\nMaxSize=300\n")) utf16be += std::string{'\0', c};
    for (const std::string& bytes : {utf16le, utf16be}) {
        testsupport::WriteText(path, bytes);
        const engine::LoadedSettings loaded = engine::LoadSettings(path, engine::FrontEnd::Desktop);
        EXPECT_EQ(loaded.file, engine::SettingsFileState::Utf16);
        EXPECT_EQ(loaded.settings, engine::DefaultSettings());
        EXPECT_FALSE(engine::SaveSettings(path, loaded.settings));
        // The refused save leaves every byte as written.
        EXPECT_EQ(testsupport::ReadText(path), bytes);
    }
}

// The current directory's Tessavo.ini when there is one (portable use, scripts); otherwise the
// user's configuration folder, made when the file is first written.
TEST(SettingsFile, TheFileLiesInTheCurrentDirectoryOrTheUsersConfiguration) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "work").c_str(), 0755), 0);
    const std::string config = dir / "config";
    // With no Tessavo.ini in work, XDG_CONFIG_HOME decides the location:
    // config/tessavo/Tessavo.ini.
    testsupport::ScopedEnvironment xdg("XDG_CONFIG_HOME", config);
    const std::string user_file = config + "/tessavo/Tessavo.ini";
    EXPECT_EQ(engine::SettingsFileFor(dir / "work"), user_file);

    // The config and tessavo folders do not exist yet, so this save must create them.
    EXPECT_TRUE(SaveDefaultsTo(engine::SettingsFileFor(dir / "work")));
    EXPECT_TRUE(testsupport::FileExists(user_file));  // the folders were made

    testsupport::WriteText(dir / "work/Tessavo.ini", "[Option]\nMaxSize=7\n");
    // A Tessavo.ini in the given directory now wins over the user file.
    EXPECT_EQ(engine::SettingsFileFor(dir / "work"), dir / "work/Tessavo.ini");

    testsupport::ScopedEnvironment no_xdg("XDG_CONFIG_HOME", std::nullopt);
    testsupport::ScopedEnvironment home("HOME", dir / "home");
    // With XDG_CONFIG_HOME unset, the path falls back to HOME/.config/tessavo.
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

// Loading a file the program wrote and saving what was loaded changes no byte, whatever its line
// ends, byte-order mark, comments and keys of its own.
TEST(SettingsFile, AFileThatWasSavedIsSavedAgainByteForByte) {
    TempDir dir;
    // Three values are changed so that the save must write non-default values back in place, not
    // just defaults.
    const std::string changed = Replaced(Replaced(Replaced(kDefaultFile, "CompMode=0", "CompMode=3"),
                                                  "Downsampling Cb=1x1", "Downsampling Cb=2x1"),
                                         "SmoothingLevel=0", "SmoothingLevel=40");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"defaults", kDefaultFile},
        {"changed values", changed},
        {"CR LF and a byte-order mark", Joined("\xEF\xBB\xBF", WithCrLf(changed))},
        {"comments and keys of its own", Joined("; mine\n[Mine]\nx=1\n\n", Replaced(changed, "ToolTip=1\n", "ToolTip=1\nNote=keep\n"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteText(dir / "Tessavo.ini", c.text);
        const engine::LoadedSettings loaded = engine::LoadSettings(dir / "Tessavo.ini", engine::FrontEnd::Desktop);
        // Read is the state of a file that was found and taken.
        EXPECT_EQ(loaded.file, engine::SettingsFileState::Read);
        EXPECT_TRUE(engine::SaveSettings(dir / "Tessavo.ini", loaded.settings));
        EXPECT_EQ(testsupport::ReadText(dir / "Tessavo.ini"), c.text);
    }
    // The last case is the one left on disk, and its changed CompMode of 3 reads back.
    EXPECT_EQ(LoadFrom(dir / "Tessavo.ini").option.CompMode, 3);
}

// Whatever a file says, the records hold what the program can use: numbers go to the nearer end
// of their range, a choice that names nothing to its default, a flag to 0 or 1, each table step
// and sampling factor to its range. The coarse step stays as written for the check that ends the
// program with its value.
TEST(SettingsFile, EveryKeyIsHeldToItsRangeOnReading) {
    TempDir dir;
    const struct {
        const char* section;
        const char* line;
        // Returning int64_t lets a single lambda type carry flags, table entries and INT32_MAX
        // alike.
        std::function<int64_t(const Loaded&)> read;
        int64_t expected;
    } cases[] = {
        {"AdvOption", "SmoothingLevel=1000", [](const Loaded& l) { return l.adv.SmoothingLevel; }, 100},
        {"AdvOption", "SmoothingLevel=-1", [](const Loaded& l) { return l.adv.SmoothingLevel; }, 0},
        {"AdvOption", "SmoothingLevel=100", [](const Loaded& l) { return l.adv.SmoothingLevel; }, 100},
        {"Option", "CompMode=4", [](const Loaded& l) { return l.option.CompMode; }, 0},
        {"Option", "CompMode=3", [](const Loaded& l) { return l.option.CompMode; }, 3},
        {"Option", "MaxSizeUnit=7", [](const Loaded& l) { return l.option.MaxSizeUnit; }, 1},
        {"Option", "MaxSizeUnit=3", [](const Loaded& l) { return l.option.MaxSizeUnit; }, 3},
        {"Option", "MaxSize=-5", [](const Loaded& l) { return l.option.MaxSize; }, 0},
        {"Option", "MaxSize=2147483647", [](const Loaded& l) { return l.option.MaxSize; }, 2147483647},
        {"Option", "BitFillMethod=2", [](const Loaded& l) { return l.option.BitFillMethod; }, 0},
        {"Option", "BitFillMethod=1", [](const Loaded& l) { return l.option.BitFillMethod; }, 1},
        {"Option", "FindOptimizeQualityInterval=100", [](const Loaded& l) { return l.option.FindOptimizeQualityInterval; }, 100},
        {"Option", "SaveExif=-1", [](const Loaded& l) { return l.option.SaveExif; }, 1},
        {"Option", "GrayScale=7", [](const Loaded& l) { return l.option.GrayScale; }, 1},
        {"AdvOption", "DCTMethod=3", [](const Loaded& l) { return l.adv.DCTMethod; }, 1},
        {"AdvOption", "DCTMethod=0", [](const Loaded& l) { return l.adv.DCTMethod; }, 0},
        {"AdvOption", "QuantizerTableType=2", [](const Loaded& l) { return l.adv.QuantizerTableType; }, 0},
        {"AdvOption", "ForceBaseline=0", [](const Loaded& l) { return l.adv.ForceBaseline; }, 0},
        {"AdvOption", "SIMD-SSE2=8", [](const Loaded& l) { return l.adv.SimdEnabled.SSE2; }, 1},
        {"AdvOption", "QuantizerTableY=-3,70000,5", [](const Loaded& l) { return l.adv.QuantizerTableY[0]; }, 0},
        {"AdvOption", "QuantizerTableY=-3,70000,5", [](const Loaded& l) { return l.adv.QuantizerTableY[1]; }, 65535},
        {"AdvOption", "QuantizerTableY=-3,70000,5", [](const Loaded& l) { return l.adv.QuantizerTableY[2]; }, 5},
        {"AdvOption", "QuantizerTableCbCr=1,0,65535", [](const Loaded& l) { return l.adv.QuantizerTableCbCr[1]; }, 0},
        {"AdvOption", "QuantizerTableCbCr=1,0,65535", [](const Loaded& l) { return l.adv.QuantizerTableCbCr[2]; }, 65535},
        {"AdvOption", "Downsampling Y=0x5", [](const Loaded& l) { return l.adv.DownsamplingY.h; }, 1},
        {"AdvOption", "Downsampling Y=0x5", [](const Loaded& l) { return l.adv.DownsamplingY.v; }, 4},
        {"AdvOption", "Downsampling Cr=3x4", [](const Loaded& l) { return l.adv.DownsamplingCr.h; }, 3},
        {"AdvOption", "Downsampling Cr=3x4", [](const Loaded& l) { return l.adv.DownsamplingCr.v; }, 4},
    };
    for (const auto& c : cases) {
        // For example, this gives "[AdvOption]\nSmoothingLevel=1000\n".
        testsupport::WriteText(dir / "Tessavo.ini", Joined(Joined(Joined("[", c.section), "]\n"), Joined(c.line, "\n")));
        EXPECT_EQ(c.read(LoadFrom(dir / "Tessavo.ini")), c.expected) << c.line;
    }
}

// The window's language is a word, kept as written: the desktop program takes one it has no
// language for as "auto".
TEST(SettingsFile, TheLanguageIsAWordKeptAsWritten) {
    TempDir dir;
    const struct {
        const char* file;
        const char* language;
    } cases[] = {{"", "auto"},
                 {"[Option]\nLanguage=en\n", "en"},
                 {"[Option]\nLanguage=ja\n", "ja"},
                 {"[Option]\nLanguage=\n", ""},
                 {"[Option]\nLanguage=pt_BR\n", "pt_BR"}};
    for (const auto& c : cases) {
        testsupport::WriteText(dir / "Tessavo.ini", c.file);
        EXPECT_EQ(LoadFrom(dir / "Tessavo.ini").option.Language, c.language) << c.file;
    }
}

// tessavo-cli reads only the keys it uses: those of the window (its tool tips, the status dialog,
// the table the dialog shows, the SIMD boxes) and the overwrite box, which must never make the
// command line replace files, take their defaults.
TEST(SettingsFile, TheCommandLineLeavesTheDesktopsOwnKeysAtTheirDefaults) {
    TempDir dir;
    testsupport::WriteText(
        dir / "Tessavo.ini",
        "[Option]\nOverWrite=1\nToolTip=0\nAutoCloseStatusDialog=1\nCompMode=2\nSaveExif=1\nLanguage=ja\n"
        "[AdvOption]\nQuantizerTableType=1\nSIMD-MMX=0\nSmoothingLevel=30\nNotUseSusie=1\n");
    // The same file is loaded for both front ends, so any difference comes only from the FrontEnd
    // argument.
    const Loaded desktop = LoadFrom(dir / "Tessavo.ini", engine::FrontEnd::Desktop);
    const Loaded command_line = LoadFrom(dir / "Tessavo.ini", engine::FrontEnd::CommandLine);
    const OptionSettings defaults = engine::DefaultOptionSettings();
    const AdvOptionSettings adv_defaults = engine::DefaultAdvOptionSettings();
    EXPECT_EQ(desktop.option.OverWrite, 1);
    // The file sets OverWrite=1, but the command line still reads the default.
    EXPECT_EQ(command_line.option.OverWrite, defaults.OverWrite);
    EXPECT_EQ(desktop.option.ToolTip, 0);
    EXPECT_EQ(command_line.option.ToolTip, defaults.ToolTip);
    EXPECT_EQ(desktop.option.AutoCloseStatusDialog, 1);
    EXPECT_EQ(command_line.option.AutoCloseStatusDialog, defaults.AutoCloseStatusDialog);
    // The command line speaks the language of its environment, never the window's.
    EXPECT_EQ(desktop.option.Language, "ja");
    EXPECT_EQ(command_line.option.Language, "auto");
    EXPECT_EQ(desktop.adv.QuantizerTableType, 1);
    EXPECT_EQ(command_line.adv.QuantizerTableType, adv_defaults.QuantizerTableType);
    EXPECT_EQ(desktop.adv.SimdEnabled.MMX, 0);
    // The whole SIMD group is compared, so none of its keys leaks into the command line.
    EXPECT_EQ(command_line.adv.SimdEnabled, adv_defaults.SimdEnabled);
    // What both programs use, both read.
    for (const Loaded* loaded : {&desktop, &command_line}) {
        EXPECT_EQ(loaded->option.CompMode, 2);
        EXPECT_EQ(loaded->option.SaveExif, 1);
        EXPECT_EQ(loaded->adv.SmoothingLevel, 30);
        EXPECT_EQ(loaded->adv.NotUseSusie, 1);
    }
}

}  // namespace
