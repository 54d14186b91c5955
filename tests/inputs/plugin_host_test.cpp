/*
 * Tests the plug-in host end to end: loading, refusals and the call order into plug-ins. Each test
 * makes temporary folders, installs test plug-ins built for the tests under chosen names, and
 * starts a fresh host through Load. It then checks the host's slots and returned patterns, the
 * message boxes it recorded, and, through PluginProbe, what each plug-in was asked. The order of
 * loading is registry folder first, then the program's folder, each sorted by name. Decoding asks
 * IsSupported before GetPicture, and only a plug-in that claims the file is asked to decode it.
 */
#include "inputs/susie/plugin_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using inputstest::PluginFolders;
using inputstest::PluginProbe;
using testsupport::MessageRecorder;

// The message texts are compared exactly. kInitFailed is followed by the full path of the refused
// file.
const std::string kTooMany = "読み込めるSusieプラグインの最大数に達しました";
const std::string kInitFailed = "Susieプラグインの初期化に失敗しました\n";

// A one-pixel picture of the test format: red 30, green 20, blue 10.
std::vector<uint8_t> OnePixelFile() {
    // The bits are blue, green, red, pad, so PixelAt reads {30, 20, 10}.
    return inputstest::TestFormatFile(inputstest::InfoBlock({.width = 1, .height = 1, .bit_count = 32}),
                                       std::vector<uint8_t>{10, 20, 30, 0});
}

// A host after start-up, with the boxes it showed its loading problems in.
struct Loaded {
    // Both are held by pointer, so moving a Loaded out of Load leaves the recorder at the address
    // the host was built with.
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<inputs::SusiePluginHost> host;
    // The caller's prefix, followed by what LoadPlugins returned.
    std::string patterns;
};

// With search_registry false, only the program's folder is scanned.
Loaded Load(const PluginFolders& folders, bool search_registry = true, std::string patterns = {}) {
    Loaded loaded{std::make_unique<MessageRecorder>(), nullptr, std::move(patterns)};
    loaded.host = std::make_unique<inputs::SusiePluginHost>(*loaded.recorder, testsupport::TestPluginCalls());
    loaded.patterns += loaded.host->LoadPlugins({search_registry, folders.Program()});
    return loaded;
}

// Every problem the host reports is a box with the program's title and a single OK button.
void ExpectProgramBox(const testsupport::RecordedMessage& message, platform::MessageIcon icon) {
    EXPECT_EQ(message.title, "Tessavo");
    EXPECT_EQ(message.style.icon, icon);
    EXPECT_EQ(message.style.buttons, platform::MessageButtons::Ok);
    EXPECT_FALSE(message.style.topmost);
}

// Gives file names without folders, in slot order.
std::vector<std::string> FileNames(const inputs::SusiePluginHost& host) {
    std::vector<std::string> names;
    for (int slot = 0; slot < host.Count(); ++slot) names.push_back(host.FileName(slot));
    return names;
}

// With no plug-ins, asking and decoding both fail quietly, even for a valid picture.
TEST(PluginHost, NothingToLoadLeavesEverythingEmpty) {
    const PluginFolders folders;
    const Loaded loaded = Load(folders);
    EXPECT_EQ(loaded.host->Count(), 0);
    EXPECT_EQ(loaded.patterns, "");
    EXPECT_TRUE(loaded.recorder->Messages().empty());
    testsupport::WriteFile(folders.Program() + "/x.tst", OnePixelFile());
    EXPECT_FALSE(loaded.host->AnyPluginSupports(folders.Program() + "/x.tst"));
    EXPECT_FALSE(loaded.host->DecodeWithPlugins(folders.Program() + "/x.tst").bitmap);
}

// Names are sorted within each folder whatever the install order. The patterns follow from the
// plug-ins: reader gives *.tst, two-pattern *.tw1;*.tw2 and no-config *.tsn. Slots 0 and 2 hold
// the reader, which has a dialog; slots 1 and 3 do not.
TEST(PluginHost, LoadsRegistryFolderThenTheProgramsFolderEachInNameOrder) {
    const PluginFolders folders;
    folders.SetRegistryFolder(folders.Registry());
    PluginFolders::Install(inputstest::kTwoPatternPlugin, folders.Registry(), "b.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Registry(), "a.spi");
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "c.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "0.spi");

    const Loaded loaded = Load(folders, true, "before;");
    EXPECT_EQ(FileNames(*loaded.host), (std::vector<std::string>{"a.spi", "b.spi", "0.spi", "c.spi"}));
    // Every pattern followed by ";", in load order and in the order of the information numbers.
    EXPECT_EQ(loaded.patterns, "before;*.tst;*.tw1;*.tw2;*.tst;*.tsn;");
    EXPECT_TRUE(loaded.host->HasConfigurationDlg(0));
    EXPECT_FALSE(loaded.host->HasConfigurationDlg(1));
    EXPECT_TRUE(loaded.host->HasConfigurationDlg(2));
    EXPECT_FALSE(loaded.host->HasConfigurationDlg(3));
    EXPECT_TRUE(loaded.recorder->Messages().empty());
}

// Only a final ".spi" in any case matches. "reader.spi.bak", "reader.so" and a bare "spi" are
// skipped.
TEST(PluginHost, OnlyNamesEndingInSpiAreTriedWhateverTheirCase) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "upper.SPI");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi.bak");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.so");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "spi");
    const Loaded loaded = Load(folders);
    EXPECT_EQ(FileNames(*loaded.host), (std::vector<std::string>{"upper.SPI"}));
    EXPECT_TRUE(loaded.recorder->Messages().empty());
}

// These two plug-ins are dropped without a message box, and none of their patterns reach the
// result.
TEST(PluginHost, ArchiveAndIncompletePluginsAreDroppedSilently) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kArchivePlugin, folders.Program(), "archive.spi");
    PluginFolders::Install(inputstest::kNoGetPicturePlugin, folders.Program(), "incomplete.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    const Loaded loaded = Load(folders);
    EXPECT_EQ(FileNames(*loaded.host), (std::vector<std::string>{"reader.spi"}));
    EXPECT_EQ(loaded.patterns, "*.tst;");
    EXPECT_TRUE(loaded.recorder->Messages().empty());
}

// The registry folder's refusal comes first. Both the non-library text and the empty file are
// reported with their full paths as error boxes.
TEST(PluginHost, FileTheLoaderRefusesIsReportedWithItsFullPath) {
    const PluginFolders folders;
    folders.SetRegistryFolder(folders.Registry());
    testsupport::WriteText(folders.Registry() + "/text.spi", "this is not a library");
    testsupport::WriteFile(folders.Program() + "/empty.spi", {});
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    const Loaded loaded = Load(folders);
    EXPECT_EQ(FileNames(*loaded.host), (std::vector<std::string>{"reader.spi"}));
    const auto messages = loaded.recorder->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, kInitFailed + folders.Registry() + "/text.spi");
    EXPECT_EQ(messages[1].text, kInitFailed + folders.Program() + "/empty.spi");
    for (const auto& message : messages) ExpectProgramBox(message, platform::MessageIcon::Error);
}

struct LimitCase {
    bool program_has_plugin;
    size_t warnings;
};

// Names the case in test listings.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << (c.program_has_plugin ? "with" : "without") << " plug-in in the program's folder"; }

class PluginLimit : public testing::TestWithParam<LimitCase> {};

// 101 plug-ins go into the registry folder; only p000 to p099 are kept, giving 100 "*.tsn;"
// entries. The registry folder warns once. A .spi in the program's folder warns a second time,
// while readme.txt is no candidate and raises nothing.
TEST_P(PluginLimit, HundredAreLoadedAndEachFullFolderWarnsOnce) {
    const PluginFolders folders;
    folders.SetRegistryFolder(folders.Registry());
    for (int i = 0; i <= 100; ++i) {
        char name[16];
        // Zero padding makes name order match number order, so p100 is the one left out.
        std::snprintf(name, sizeof(name), "p%03d.spi", i);
        PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Registry(), name);
    }
    testsupport::WriteText(folders.Program() + "/readme.txt", "not a plug-in");
    if (GetParam().program_has_plugin) {
        PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    }
    const Loaded loaded = Load(folders);
    ASSERT_EQ(loaded.host->Count(), inputs::SusiePluginHost::kMaxPlugins);
    EXPECT_EQ(loaded.host->FileName(0), "p000.spi");
    EXPECT_EQ(loaded.host->FileName(99), "p099.spi");
    std::string expected_patterns;
    for (int i = 0; i < 100; ++i) expected_patterns += "*.tsn;";
    EXPECT_EQ(loaded.patterns, expected_patterns);
    const auto messages = loaded.recorder->Messages();
    ASSERT_EQ(messages.size(), GetParam().warnings);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text, kTooMany);
        ExpectProgramBox(message, platform::MessageIcon::Warning);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, PluginLimit,
                         testing::Values(LimitCase{.program_has_plugin = true, .warnings = 2},
                                         LimitCase{.program_has_plugin = false, .warnings = 1}));

// Two fresh hosts over the same folders, so only the flag differs between them.
TEST(PluginHost, WithoutTheRegistrySearchOnlyTheProgramsFolderIsLoaded) {
    const PluginFolders folders;
    folders.SetRegistryFolder(folders.Registry());
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Registry(), "registry.spi");
    PluginFolders::Install(inputstest::kTwoPatternPlugin, folders.Program(), "program.spi");
    const Loaded skipping = Load(folders, false);
    EXPECT_EQ(FileNames(*skipping.host), (std::vector<std::string>{"program.spi"}));
    EXPECT_EQ(skipping.patterns, "*.tw1;*.tw2;");
    const Loaded searching = Load(folders, true);
    EXPECT_EQ(FileNames(*searching.host), (std::vector<std::string>{"registry.spi", "program.spi"}));
    EXPECT_TRUE(skipping.recorder->Messages().empty());
    EXPECT_TRUE(searching.recorder->Messages().empty());
}

// Three states in turn: no registry file, a file without the value, and a value naming a folder
// that does not exist. None of them is an error; each loads the program's folder alone.
TEST(PluginHost, WithoutRegistryValueOnlyTheProgramsFolderIsScanned) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Registry(), "registry.spi");
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "program.spi");
    // No registry file at all; then a file without the value; then a value naming no folder.
    for (const std::string& text : {std::string(), std::string("[Software\\Quenthar\\Susie\\Plug-in]\nOther=1\n"),
                                    "[Software\\Quenthar\\Susie\\Plug-in]\nPath=" + folders.Path("missing") + "\n"}) {
        // The first pass writes nothing, so no registry file exists. Later passes overwrite it.
        if (!text.empty()) folders.WriteRegistryFile(text);
        const Loaded loaded = Load(folders);
        EXPECT_EQ(FileNames(*loaded.host), (std::vector<std::string>{"program.spi"})) << text;
        EXPECT_TRUE(loaded.recorder->Messages().empty()) << text;
    }
}

// A plug-in file name is loaded once, from the first folder that has it: a registry value naming
// the program's folder loads nothing twice.
TEST(PluginHost, APluginNameLoadsOnceFromTheFirstFolderThatHasIt) {
    // The registry names the program's folder itself, so reader.spi is met twice but loaded once.
    const PluginFolders folders;
    folders.SetRegistryFolder(folders.Program());
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    const Loaded same = Load(folders);
    EXPECT_EQ(FileNames(*same.host), (std::vector<std::string>{"reader.spi"}));
    EXPECT_EQ(same.patterns, "*.tst;");

    // Now the same name lies in both folders, and the registry copy, a two-pattern plug-in, is the
    // one taken.
    folders.SetRegistryFolder(folders.Registry());
    PluginFolders::Install(inputstest::kTwoPatternPlugin, folders.Registry(), "reader.spi");
    const Loaded both = Load(folders);
    EXPECT_EQ(FileNames(*both.host), (std::vector<std::string>{"reader.spi"}));
    EXPECT_EQ(both.patterns, "*.tw1;*.tw2;");  // the registry folder's, which comes first
    EXPECT_TRUE(both.recorder->Messages().empty());
}

// A library lying in the folder the program is started from never runs.
TEST(PluginHost, TheWorkingDirectoryIsNeverSearched) {
    // planted.spi sits only in the current directory, which is not scanned, so nothing loads and
    // no box appears.
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Current(), "planted.spi");
    const Loaded loaded = Load(folders);
    EXPECT_EQ(loaded.host->Count(), 0);
    EXPECT_TRUE(loaded.recorder->Messages().empty());
}

// Plug-ins are code that runs: a folder or a file that another user may write to is refused, as
// ssh refuses a key that others could have changed.
TEST(PluginHost, FoldersAndFilesOthersMayWriteAreRefused) {
    // a.spi is made writable by all (0666) and is refused with a box naming it; b.spi in the same
    // folder still loads.
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "a.spi");
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "b.spi");
    ASSERT_EQ(chmod((folders.Program() + "/a.spi").c_str(), 0666), 0);
    const Loaded one_file = Load(folders);
    EXPECT_EQ(FileNames(*one_file.host), (std::vector<std::string>{"b.spi"}));
    ASSERT_EQ(one_file.recorder->Texts().size(), 1u);
    EXPECT_EQ(one_file.recorder->Texts()[0],
              "他のユーザーが書き換えられるためSusieプラグインを読み込みません\n" + folders.Program() + "/a.spi");
    ExpectProgramBox(one_file.recorder->Messages()[0], platform::MessageIcon::Error);

    // The modes are group-writable, others-writable, and world-writable with the sticky bit. Each
    // refuses the whole folder with one box naming the folder, not its files.
    for (mode_t folder_mode : {0775, 0757, 01777}) {
        ASSERT_EQ(chmod(folders.Program().c_str(), folder_mode), 0);
        const Loaded whole_folder = Load(folders);
        EXPECT_EQ(whole_folder.host->Count(), 0) << std::oct << folder_mode;
        EXPECT_EQ(whole_folder.recorder->Texts(),
                  std::vector<std::string>{"他のユーザーが書き換えられるためSusieプラグインを読み込みません\n" + folders.Program()});
    }
    // Puts the folder back to owner-only write before the test ends.
    ASSERT_EQ(chmod(folders.Program().c_str(), 0755), 0);
}

// A folder the registry names as no absolute path would be taken from wherever the program was
// started, and a library planted there would run: it is refused, and "~" means only itself.
TEST(PluginHost, ARelativeRegistryFolderIsRefusedWithAMessage) {
    // Each value gets fresh folders and HOME pointed inside them. evil.spi is planted where the
    // value could resolve: under the current directory, under a literal "~" there, and under HOME.
    // Nothing loads, and the box quotes the value as written.
    for (const char* value : {".", "plugins", "./plugins", "~/susie"}) {
        const PluginFolders folders;
        const testsupport::ScopedEnvironment home("HOME", folders.Path("home"));
        for (const std::string& folder : {folders.Current(), folders.Current() + "/plugins", folders.Current() + "/~",
                                         folders.Current() + "/~/susie", folders.Path("home"),
                                         folders.Path("home") + "/susie"}) {
            std::filesystem::create_directories(folder);
            // Owner-only write keeps the planted folders past the writability check, so a zero
            // count shows the value itself was refused.
            chmod(folder.c_str(), 0755);
            PluginFolders::Install(inputstest::kReaderPlugin, folder, "evil.spi");
        }
        folders.SetRegistryFolder(value);
        const Loaded loaded = Load(folders);
        EXPECT_EQ(loaded.host->Count(), 0) << value;
        ASSERT_EQ(loaded.recorder->Messages().size(), 1u) << value;
        EXPECT_EQ(loaded.recorder->Texts()[0], std::string("Susieプラグインのフォルダが絶対パスではないため読み込みません\n") + value);
        ExpectProgramBox(loaded.recorder->Messages()[0], platform::MessageIcon::Error);
    }
}

// A FIFO named like a plug-in held the loading for ever; a folder is no library either. Only
// regular files are loaded, the others passed over without a word.
TEST(PluginHost, OnlyRegularFilesAreLoaded) {
    // A FIFO and a directory, both named .spi, are passed over without a box; only c.spi loads.
    const PluginFolders folders;
    ASSERT_EQ(mkfifo((folders.Program() + "/a.spi").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((folders.Program() + "/b.spi").c_str(), 0755), 0);
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "c.spi");
    const Loaded loaded = Load(folders);
    EXPECT_EQ(FileNames(*loaded.host), (std::vector<std::string>{"c.spi"}));
    EXPECT_TRUE(loaded.recorder->Messages().empty());
}

// Each plug-in records its own calls, so the counts show that every loaded plug-in is asked once
// per AnyPluginSupports.
TEST(PluginHost, EveryPluginIsAskedWithTheNameAndAZeroFilledHead) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "a.spi");
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "b.spi");
    const Loaded loaded = Load(folders);
    const PluginProbe first(folders.Program() + "/a.spi");
    const PluginProbe second(folders.Program() + "/b.spi");

    const std::string picture = folders.Program() + "/picture.tst";
    const std::vector<uint8_t> file = OnePixelFile();
    testsupport::WriteFile(picture, file);
    EXPECT_TRUE(loaded.host->AnyPluginSupports(picture));
    // Both are asked although the first already said yes.
    EXPECT_EQ(first.IsSupportedCalls(), 1);
    EXPECT_EQ(second.IsSupportedCalls(), 1);
    EXPECT_EQ(second.LastName(), picture);
    std::array<uint8_t, 2048> expected_head{};
    std::copy(file.begin(), file.end(), expected_head.begin());
    EXPECT_EQ(second.LastHead(), expected_head);

    // A file larger than the head: its first 2048 bytes.
    std::vector<uint8_t> large(5000);
    // Values wrap modulo 256, filling the head with bytes that mostly differ from the zero
    // padding.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + 1);
    testsupport::WriteFile(folders.Program() + "/large.bin", large);
    EXPECT_FALSE(loaded.host->AnyPluginSupports(folders.Program() + "/large.bin"));
    std::copy(large.begin(), large.begin() + 2048, expected_head.begin());
    EXPECT_EQ(first.LastHead(), expected_head);

    // A file that cannot be read: the plug-ins are still asked, with a head of zeros.
    EXPECT_FALSE(loaded.host->AnyPluginSupports(folders.Program() + "/missing.tst"));
    // Three asks so far: picture.tst, large.bin and missing.tst.
    EXPECT_EQ(first.IsSupportedCalls(), 3);
    EXPECT_EQ(first.LastHead(), (std::array<uint8_t, 2048>{}));
    EXPECT_EQ(first.LastName(), folders.Program() + "/missing.tst");

    // A FIFO named like a picture is never handed to a plug-in: opening it would wait forever.
    const std::string fifo = folders.Program() + "/pipe.tst";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(loaded.host->AnyPluginSupports(fifo));
    EXPECT_FALSE(loaded.host->DecodeWithPlugins(fifo).bitmap);
    // The FIFO never reaches a plug-in, so the count stays 3.
    EXPECT_EQ(first.IsSupportedCalls(), 3);
}

// Plug-ins of this interface expect IsSupported before GetPicture; one that does not claim the
// file is never asked to decode it.
TEST(PluginHost, OnlyPluginsThatClaimTheFileAreAskedToDecodeItAfterIsSupported) {
    // The decoded pixel matches the file's own bytes, not inverted ones, which shows b decoded it.
    const PluginFolders folders;
    // "a" claims nothing but would decode (inverting the bytes); "b" claims the file and decodes it.
    PluginFolders::Install(inputstest::kInvertingPlugin, folders.Program(), "a.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "b.spi");
    const Loaded loaded = Load(folders);
    const PluginProbe first(folders.Program() + "/a.spi");
    const PluginProbe second(folders.Program() + "/b.spi");
    const std::string picture = folders.Program() + "/picture.tst";
    testsupport::WriteFile(picture, OnePixelFile());

    const auto bitmap = loaded.host->DecodeWithPlugins(picture).bitmap;
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(inputstest::PixelAt(*bitmap, 0, 0), (std::array<uint8_t, 3>{30, 20, 10}));
    // a refused the file, so it was asked IsSupported and nothing more.
    EXPECT_EQ(first.Calls(), std::vector<std::string>{"IsSupported"});
    EXPECT_EQ(second.Calls(), (std::vector<std::string>{"IsSupported", "GetPicture"}));
    EXPECT_EQ(second.LastName(), picture);
}

// The claim-all plug-in claims the file but its GetPicture fails, so decoding falls through to b.
TEST(PluginHost, FailingGetPictureLetsTheNextPluginTry) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kClaimAllPlugin, folders.Program(), "a.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "b.spi");
    const Loaded loaded = Load(folders);
    const PluginProbe first(folders.Program() + "/a.spi");
    const PluginProbe second(folders.Program() + "/b.spi");
    const std::string picture = folders.Program() + "/picture.tst";
    testsupport::WriteFile(picture, OnePixelFile());

    const auto bitmap = loaded.host->DecodeWithPlugins(picture).bitmap;
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bits_per_pixel, 32);
    EXPECT_EQ(inputstest::PixelAt(*bitmap, 0, 0), (std::array<uint8_t, 3>{30, 20, 10}));
    EXPECT_EQ(first.Calls(), (std::vector<std::string>{"IsSupported", "GetPicture"}));
    EXPECT_EQ(second.Calls(), (std::vector<std::string>{"IsSupported", "GetPicture"}));
    EXPECT_EQ(second.LastName(), picture);

    // A file only the first claims: the second is asked whether it reads it, and nothing more.
    testsupport::WriteText(folders.Program() + "/plain.txt", "no picture");
    // Only a claims plain.txt, so a's GetPicture runs a second time and fails. b is asked
    // IsSupported once more but not to decode. The result reports no bitmap, no failure and no
    // stop.
    const inputs::SusiePluginHost::Decoding plain = loaded.host->DecodeWithPlugins(folders.Program() + "/plain.txt");
    EXPECT_FALSE(plain.bitmap);
    EXPECT_FALSE(plain.failure);
    EXPECT_FALSE(plain.stopped);
    EXPECT_EQ(first.GetPictureCalls(), 2);
    EXPECT_EQ(second.GetPictureCalls(), 1);
    EXPECT_EQ(second.IsSupportedCalls(), 2);
}

// The lengths bracket 260, the longest path still handed over.
TEST(PluginHost, PathsLongerThan260BytesAreNeverHandedToAPlugin) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    const Loaded loaded = Load(folders);
    const PluginProbe probe(folders.Program() + "/reader.spi");
    const std::string prefix = folders.Program() + "/";
    // Leaves room for at least a 10-byte file name under the prefix.
    ASSERT_LT(prefix.size() + 10, 255u) << "temporary folder too deep for this test";
    for (const size_t length : {size_t{259}, size_t{260}, size_t{261}, size_t{300}}) {
        // A name of the length that makes the whole path `length` bytes, in a nested folder when
        // one name cannot be that long.
        std::string path = prefix;
        // Adds 100-byte folders while more than 200 bytes remain. For a 40-byte prefix and length
        // 300 this gives 141 bytes, then a name of 155 n's plus ".tst" makes exactly 300.
        while (length - path.size() > 200) {
            path += std::string(100, 'd');
            mkdir(path.c_str(), 0755);
            path += "/";
        }
        path += std::string(length - path.size() - 4, 'n') + ".tst";
        ASSERT_EQ(path.size(), length);
        testsupport::WriteFile(path, OnePixelFile());
        const int asked_before = probe.IsSupportedCalls();
        const int decoded_before = probe.GetPictureCalls();
        const bool handed = length <= 260;
        EXPECT_EQ(loaded.host->AnyPluginSupports(path), handed) << length;
        EXPECT_EQ(loaded.host->DecodeWithPlugins(path).bitmap.has_value(), handed) << length;
        // Asked once by AnyPluginSupports and once more before its GetPicture.
        EXPECT_EQ(probe.IsSupportedCalls() - asked_before, handed ? 2 : 0) << length;
        EXPECT_EQ(probe.GetPictureCalls() - decoded_before, handed ? 1 : 0) << length;
        if (handed) {
            EXPECT_EQ(probe.LastName(), path);
        }
    }
}

// Slot 0 is the reader with a dialog, slot 1 the no-config plug-in, and slot 2 is past the two
// loaded.
TEST(PluginHost, ConfigurationDialogIsThePluginsOwn) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "a.spi");
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "b.spi");
    const Loaded loaded = Load(folders);
    const PluginProbe probe(folders.Program() + "/a.spi");
    // The probe records the parent value and function number exactly as passed.
    loaded.host->ConfigurationDlg(0, 0x1234, 1);
    EXPECT_EQ(probe.LastConfiguration(), (std::pair<uintptr_t, int32_t>{0x1234, 1}));
    loaded.host->ConfigurationDlg(0, 0x99, 0);
    EXPECT_EQ(probe.LastConfiguration(), (std::pair<uintptr_t, int32_t>{0x99, 0}));
    // A plug-in without a dialog, and slots that hold none, are left alone.
    loaded.host->ConfigurationDlg(1, 0x55, 1);
    loaded.host->ConfigurationDlg(2, 0x55, 1);
    loaded.host->ConfigurationDlg(-1, 0x55, 1);
    EXPECT_EQ(probe.LastConfiguration(), (std::pair<uintptr_t, int32_t>{0x99, 0}));
    EXPECT_FALSE(loaded.host->HasConfigurationDlg(2));
    EXPECT_EQ(loaded.host->FileName(2), "");
}

TEST(PluginHost, DecodingWaitsInsideThePluginOnTheCallersThread) {
    // What the desktop tests rely on to hold a run at a known point: the host asks the plug-in
    // on the thread that decodes and hands over its picture once the plug-in returns.
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kHoldingPlugin, folders.Program(), "holding.spi");
    const Loaded loaded = Load(folders);
    ASSERT_EQ(loaded.patterns, "*.tsh;");
    const PluginProbe probe(folders.Program() + "/holding.spi");
    const std::string picture = folders.Program() + "/picture.tsh";
    testsupport::WriteFile(picture, OnePixelFile());

    // Set before decoding starts, so the plug-in's GetPicture waits as soon as it runs.
    probe.HoldPictures(true);
    std::optional<platform::Bitmap> decoded;
    std::thread decoder([&] { decoded = loaded.host->DecodeWithPlugins(picture).bitmap; });
    // The wait is bounded so a plug-in that never reaches the hold still lets the test go on.
    // Releasing afterwards lets join return.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (probe.PicturesWaiting() == 0 && std::chrono::steady_clock::now() < patience) std::this_thread::yield();
    // Read before release, because the waiting file disappears once the plug-in goes on.
    const int waiting = probe.PicturesWaiting();
    probe.HoldPictures(false);
    decoder.join();
    EXPECT_EQ(waiting, 1);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(inputstest::PixelAt(*decoded, 0, 0), (std::array<uint8_t, 3>{30, 20, 10}));
    EXPECT_EQ(probe.PicturesWaiting(), 0);
    EXPECT_TRUE(loaded.recorder->Messages().empty());
}

// After UnloadPlugins, the slots read empty and the host answers as if nothing had been loaded.
TEST(PluginHost, UnloadEmptiesTheTable) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    const std::string picture = folders.Program() + "/picture.tst";
    testsupport::WriteFile(picture, OnePixelFile());
    const Loaded loaded = Load(folders);
    ASSERT_EQ(loaded.host->Count(), 1);
    loaded.host->UnloadPlugins();
    EXPECT_EQ(loaded.host->Count(), 0);
    EXPECT_EQ(loaded.host->FileName(0), "");
    EXPECT_FALSE(loaded.host->AnyPluginSupports(picture));
    EXPECT_FALSE(loaded.host->DecodeWithPlugins(picture).bitmap);
}

}  // namespace
