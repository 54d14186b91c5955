// tessavo-cli end to end: the real program on files the tests write.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "engine/picture_resize.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/prepared.h"
#include "tests/support/temp_dir.h"
#include "tests/cli/run_cli.h"

namespace {

using testsupport::TempDir;

using clitest::Result;
using clitest::RunCli;

// A small JSON reader for what --json writes: an array of flat objects of strings, numbers and null.
std::vector<std::map<std::string, std::string>> ParseJsonObjects(const std::string& text) {
    std::vector<std::map<std::string, std::string>> objects;
    size_t at = 0;
    const auto skip = [&] { while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at; };
    const auto string = [&]() -> std::string {
        std::string value;
        ++at;  // the opening quote
        for (; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\') ++at;
            value += text[at];
        }
        ++at;
        return value;
    };
    skip();
    if (at >= text.size() || text[at] != '[') return objects;
    ++at;
    for (skip(); at < text.size() && text[at] == '{'; skip()) {
        ++at;
        std::map<std::string, std::string> object;
        for (skip(); at < text.size() && text[at] == '"'; skip()) {
            const std::string key = string();
            skip();
            ++at;  // ':'
            skip();
            std::string value;
            if (text[at] == '"') {
                value = string();
            } else {
                while (at < text.size() && text[at] != ',' && text[at] != '}') value += text[at++];
                while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
            }
            object[key] = value;
            skip();
            if (text[at] == ',') ++at;
        }
        ++at;  // '}'
        objects.push_back(object);
        skip();
        if (at < text.size() && text[at] == ',') ++at;
    }
    return objects;
}

class Cli : public ::testing::Test {
protected:
    Cli() {
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(200, 150, 6), {.quality = 95});
        testsupport::WriteFile(dir_ / "photo.jpg", photo_);
    }
    Result Run(const std::vector<std::string>& arguments, bool terminal = false) {
        return RunCli(dir_.Path(), arguments, terminal);
    }
    std::string Bytes(uint64_t size) const { return std::to_string(size) + "B"; }

    TempDir dir_;
    std::vector<uint8_t> photo_;
};

TEST_F(Cli, WritesTheQualityTheCountDownFinds) {
    const uint64_t target = photo_.size() * 45 / 100;
    const Result result = Run({"--size", Bytes(target), "photo.jpg", "out.jpg"});
    ASSERT_EQ(result.status, 0) << result.err;

    // The same search by hand on the same pixels: coarse steps of 25 from 100, then one by one
    // down from the last coarse quality that did not fit.
    const auto decoded = testsupport::DecodeJpeg(photo_);
    const engine::PreparedPicture picture = testsupport::Prepared({decoded.width, decoded.height, decoded.samples});
    const engine::EncoderOptions options =
        engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    std::map<int, uint64_t> sizes;
    for (int q = 0; q <= 100; ++q) {
        const engine::MeasuredStream measured = engine::MeasureJpeg(picture, options, q);
        ASSERT_TRUE(measured.ok);
        sizes[q] = measured.size;
    }
    int coarse = 100;
    while (sizes.at(std::max(coarse, 0)) >= target) coarse -= 25;
    int expected = std::min(coarse + 25, 100);
    while (sizes.at(expected) >= target) --expected;

    EXPECT_EQ(testsupport::FileSize(dir_ / "out.jpg"), sizes.at(expected));
    EXPECT_LT(testsupport::FileSize(dir_ / "out.jpg"), target);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.out, match, std::regex("品質 ([0-9]+)\t([0-9]+) Byte\tout.jpg"))) << result.out;
    EXPECT_EQ(std::stoi(match[1]), expected);
    EXPECT_EQ(std::stoull(match[2]), sizes.at(expected));
    EXPECT_NE(result.out.find("書き込み 1 件, スキップ 0 件, 失敗 0 件"), std::string::npos) << result.out;
}

// On a terminal the progress line shows each trial; one that passed the target is said to be over
// it, never shown with the target as its size.
TEST_F(Cli, TheProgressLineNeverShowsTheTargetAsATrialsSize) {
    const uint64_t target = photo_.size() * 45 / 100;
    const Result result = Run({"--size", Bytes(target), "photo.jpg", "out.jpg"}, true);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string over = "超過 / " + std::to_string(target) + " Byte";
    EXPECT_NE(result.err.find(over), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(std::to_string(target) + " / " + std::to_string(target) + " Byte"), std::string::npos);
}

TEST_F(Cli, ExitStatuses) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* err_part;  // expected in standard error
    } cases[] = {
        {{"--size", "10B", "photo.jpg", "out.jpg"}, 1, "最大圧縮率でも目的サイズ以下にできません"},
        {{"--size", "1MB", "photo.png", "out.jpg"}, 1, "対応していないフォーマットです"},
        {{"--size", "1KB", "missing.jpg", "out.jpg"}, 1, "指定されたファイルが見つかりません"},
        {{"--size", "1KB", "note.jpg", "out.jpg"}, 1, "対応していないフォーマットです"},
        // Links that lead to each other: said with the system's reason, not as a missing input.
        {{"--size", "1KB", "loop.jpg", "out.jpg"}, 1, "指定されたファイルを開けません"},
        {{"--size", "1KB", "--overwrite", "loop.jpg"}, 1, "指定されたファイルを開けません"},
        {{}, 2, "詳しくは tessavo-cli --help を見てください"},
        {{"photo.jpg"}, 2, "--overwrite"},
        {{"--bogus", "photo.jpg", "out.jpg"}, 2, "不明なオプションです: --bogus"},
        {{"--size", "abc", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--size", "0KB", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--mode", "fast", "photo.jpg", "out.jpg"}, 2, "--mode"},
        {{"--lowest-quality", "101", "photo.jpg", "out.jpg"}, 2, "--lowest-quality"},
        {{"a.jpg", "b.jpg", "c.jpg"}, 2, "入力が複数のときは -o で出力先のフォルダを指定してください"},
        {{"--size", "10KB", "photo.jpg", "photo.jpg"}, 2, "出力先に既にファイルがあります"},
        {{"--size", "10KB", "-f", "photo.jpg", "./photo.jpg"}, 2, "出力先が入力のファイルと同じになります"},
        {{"--size", "10KB", "in", "./in/"}, 2, "出力先が入力のファイルと同じになります"},
        {{"--size", "10KB", "--overwrite", "photo.jpg", "-o", "out.jpg"}, 2, "--overwrite と出力先は同時に指定できません"},
        {{"--size", "10KB", "--overwrite", "photo.jpg", "out.jpg"}, 2, "--overwrite と出力先は同時に指定できません"},
        {{"--size", "99999999GB", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--size", "9999999MB", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--size", "5GB", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--size", "12XB", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--jobs", "0", "photo.jpg", "out.jpg"}, 2, "--jobs"},
    };
    testsupport::WriteText(dir_ / "photo.png", "not a picture");
    testsupport::WriteText(dir_ / "note.jpg", "not a picture either");
    ASSERT_EQ(symlink("loop2.jpg", (dir_ / "loop.jpg").c_str()), 0);
    ASSERT_EQ(symlink("loop.jpg", (dir_ / "loop2.jpg").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ / "in").c_str(), 0755), 0);
    testsupport::WriteFile(dir_ / "in/photo.jpg", photo_);
    for (const auto& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.err_part << "\n" << result.err;
        EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
    }
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "photo.jpg"), photo_);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "in/photo.jpg"), photo_);
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--lowest-quality N"), std::string::npos);
    EXPECT_NE(help.out.find("終了コード: 0"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tessavo-cli 2.32\n");
}

// Results that never reach their reader are an error, not a success.
TEST_F(Cli, ResultsThatCannotBeWrittenAreAnError) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--json", "-s", Bytes(photo_.size() / 2), "photo.jpg", "out.jpg"}, {"--help"}, {"--version"}}) {
        const Result result = RunCli(dir_.Path(), arguments, false, "/dev/full");
        EXPECT_EQ(result.status, 1) << arguments.front();
        EXPECT_NE(result.err.find("結果を標準出力に書き込めません"), std::string::npos) << result.err;
    }
    // A closed standard output loses the results as surely.
    const Result closed = RunCli(dir_.Path(), {"--json", "-s", Bytes(photo_.size() / 2), "photo.jpg", "closed.jpg"},
                                 false, "closed");
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("結果を標準出力に書き込めません"), std::string::npos) << closed.err;
}

// Where outputs may go is decided for the whole run before anything is written, by identity: an
// output never lands on an input unless --overwrite says so, an existing file is replaced only
// with --force, and nothing but regular files is written.
TEST_F(Cli, OutputsNeverLandOnInputsOrOnFilesNotMeantToBeReplaced) {
    const std::string target = Bytes(photo_.size() / 2);
    const struct {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> photos;
        const char* start_in;  // where tessavo-cli starts
        std::vector<std::string> arguments;
        int status;
        const char* err_part;
    } cases[] = {
        {"its own folder as the output", {"d"}, {"d/Kite.jpg"}, "d", {"-s", target, "Kite.jpg", "."}, 2,
         "出力先が入力のファイルと同じになります"},
        {"two inputs into their own folder", {"d"}, {"d/a.jpg", "d/b.jpg"}, "d", {"-s", target, "a.jpg", "b.jpg", "-o", "."},
         2, "出力先: ./a.jpg"},
        {"the input's folder, spelt from outside", {"d"}, {"d/Kite.jpg"}, "", {"-s", target, "d/Kite.jpg", "d/"}, 2,
         "入力: d/Kite.jpg"},
        {"a folder into its parent", {"p", "p/q", "p/q/q"}, {"p/q/k.jpg", "p/q/q/k.jpg"}, "",
         {"-s", target, "--subfolders", "p/q", "p"}, 2, "出力先が入力のファイルと同じになります"},
        {"a mirrored tree linked back into the input", {"in", "in/sub", "out"}, {"in/sub/k.jpg"}, "",
         {"-s", target, "--subfolders", "in", "out"}, 2, "出力先が入力のファイルと同じになります"},
        {"a glob of two", {"g"}, {"g/a.jpg", "g/b.jpg"}, "g", {"-s", target, "a.jpg", "b.jpg"}, 2, "--force"},
        // "-" is a stream, never a file: an empty standard input is no picture, and two pictures
        // cannot share standard output.
        {"standard input", {}, {}, "", {"-s", target, "-", "out.jpg"}, 1, "標準入力"},
        {"standard output", {}, {}, "", {"-s", target, "photo.jpg", "photo.jpg", "-o", "-"}, 2, "標準出力"},
        {"a file already at the output place", {"o"}, {"o/photo.jpg"}, "", {"-s", target, "photo.jpg", "-o", "o"}, 1,
         "置き換えるには --force"},
        {"a FIFO at the output place", {}, {}, "", {"-s", target, "photo.jpg", "fifo.jpg"}, 1,
         "出力先が通常のファイルではない"},
        {"a hard link of the input, even with --force", {}, {}, "", {"-s", target, "-f", "photo.jpg", "hard.jpg"}, 2,
         "出力先が入力のファイルと同じになります"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        testsupport::WriteFile(scratch / "photo.jpg", photo_);
        for (const std::string& folder : c.folders) ASSERT_EQ(mkdir((scratch / folder).c_str(), 0755), 0);
        for (const std::string& photo : c.photos) testsupport::WriteFile(scratch / photo, photo_);
        symlink("../in/sub", (scratch / "out/sub").c_str());  // only where there is an out/
        mkfifo((scratch / "fifo.jpg").c_str(), 0644);
        link((scratch / "photo.jpg").c_str(), (scratch / "hard.jpg").c_str());
        const Result result = RunCli(scratch / c.start_in, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
        // Every picture there was is as it was, and no output appeared beside them.
        for (const std::string& photo : c.photos) EXPECT_EQ(testsupport::ReadFile(scratch / photo), photo_) << photo;
        EXPECT_EQ(testsupport::ReadFile(scratch / "photo.jpg"), photo_);
        for (const char* never : {"p/k.jpg", "out.jpg", "-", "d/-", "g/-"}) EXPECT_FALSE(testsupport::FileExists(scratch / never)) << never;
        struct stat info {};
        ASSERT_EQ(lstat((scratch / "fifo.jpg").c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

// A symbolic link at the output place is written through to its file and stays a link, as an
// output and in place.
TEST_F(Cli, ALinkIsWrittenThroughAndStaysALink) {
    const std::string target = Bytes(photo_.size() / 2);
    testsupport::WriteText(dir_ / "real.jpg", "an older output");
    ASSERT_EQ(symlink("real.jpg", (dir_ / "link.jpg").c_str()), 0);
    ASSERT_EQ(Run({"-s", target, "-f", "photo.jpg", "link.jpg"}).status, 0);
    testsupport::WriteFile(dir_ / "kept.jpg", photo_);
    ASSERT_EQ(symlink("kept.jpg", (dir_ / "in-place.jpg").c_str()), 0);
    ASSERT_EQ(Run({"-s", target, "--overwrite", "in-place.jpg"}).status, 0);
    for (const char* link : {"link.jpg", "in-place.jpg"}) {
        struct stat info {};
        ASSERT_EQ(lstat((dir_ / link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    }
    EXPECT_LT(testsupport::FileSize(dir_ / "real.jpg"), photo_.size() / 2);
    EXPECT_LT(testsupport::FileSize(dir_ / "kept.jpg"), photo_.size() / 2);
    EXPECT_EQ(testsupport::ListFolder(dir_.Path()),
              (std::vector<std::string>{"in-place.jpg", "kept.jpg", "link.jpg", "photo.jpg", "real.jpg"}));
}

TEST_F(Cli, OverwriteReplacesTheInputInPlace) {
    const Result result = Run({"--overwrite", "--quiet", "--size", Bytes(photo_.size() / 2), "photo.jpg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_LT(testsupport::FileSize(dir_ / "photo.jpg"), photo_.size() / 2);
    EXPECT_EQ(testsupport::ListFolder(dir_.Path()), std::vector<std::string>{"photo.jpg"});
    EXPECT_TRUE(result.out.empty());
}

// The same command gives the same bytes on every machine: the desktop program's settings count
// only with --settings, and every switch they turn on has its --no- form.
TEST_F(Cli, SettingsComeFromAFileOnlyWhenAskedFor) {
    ASSERT_EQ(mkdir((dir_ / "in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ / "in/sub").c_str(), 0755), 0);
    testsupport::WriteFile(dir_ / "in/a.jpg", photo_);
    testsupport::WriteFile(dir_ / "in/sub/b.jpg", photo_);
    const std::string kilobytes = std::to_string(photo_.size() / 2 / 1024);  // a plain number is in KB
    const Result fresh = Run({"--subfolders", "--size", kilobytes, "in", "fresh"});
    ASSERT_EQ(fresh.status, 0) << fresh.err;

    // The desktop program saved grey, Exif, shrinking and bytes as the unit.
    const std::string ini = "[Option]\nMaxSizeUnit=0\nGrayScale=1\nSaveExif=1\nShrinkToFit=1\nSearchSubFolder=0\n";
    testsupport::WriteText(dir_ / "Tessavo.ini", ini);
    const Result again = Run({"--subfolders", "--size", kilobytes, "in", "again"});
    ASSERT_EQ(again.status, 0) << again.err;
    for (const char* name : {"a.jpg", "sub/b.jpg"}) {
        EXPECT_EQ(testsupport::ReadFile(dir_ / ("again/" + std::string(name))), testsupport::ReadFile(dir_ / ("fresh/" + std::string(name)))) << name;
        EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / ("fresh/" + std::string(name)))).components, 3) << name;
    }

    const Result asked = Run({"--settings", "--subfolders", "--size", kilobytes, "in", "asked"});
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "asked/sub/b.jpg")).components, 1);
    const Result undone = Run({"--settings=Tessavo.ini", "--no-grayscale", "--subfolders", "--size", kilobytes, "in", "undone"});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(testsupport::ReadFile(dir_ / "undone/a.jpg"), testsupport::ReadFile(dir_ / "fresh/a.jpg"));
    EXPECT_EQ(testsupport::ReadText(dir_ / "Tessavo.ini"), ini);  // read, never written

    const Result missing = Run({"--settings", "other.ini", "--size", "10KB", "photo.jpg", "out.jpg"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("設定ファイルが見つかりません: other.ini"), std::string::npos) << missing.err;
    const Result not_a_folder = Run({"--size", "10KB", "in", "photo.jpg"});
    EXPECT_EQ(not_a_folder.status, 2);
    EXPECT_NE(not_a_folder.err.find("出力先に無効なパスが指定されています"), std::string::npos);
}

TEST_F(Cli, AnIntervalOutsideItsRangeRefusesToRun) {
    testsupport::WriteText(dir_ / "Tessavo.ini", "[Option]\nFindOptimizeQualityInterval=100\n");
    const Result result = Run({"--settings", "--size", "10KB", "photo.jpg", "out.jpg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Interval の設定可能範囲は1～99です (現在の設定値 : 100)"), std::string::npos);
}

// Settings that no picture can be coded with are refused once, before any input is tried, as a
// mistake of the command (2), with the keys to mend and libjpeg's words; nothing is written.
TEST_F(Cli, SettingsNoPictureCanBeCodedWithAreRefusedOnceAtTheStart) {
    testsupport::WriteFile(dir_ / "second.jpg", photo_);
    const struct {
        const char* ini;
        const char* said;
    } cases[] = {
        {"[AdvOption]\nDownsampling Y=3x3\nDownsampling Cb=2x2\n",
         "設定の Downsampling Y, Downsampling Cb, Downsampling Cr は使えないため処理できません\n"
         "Fractional sampling not implemented yet"},
        {"[AdvOption]\nCustomQuantizerTable=1\nQuantizerTableY=0,0,0\n",
         "設定の QuantizerTableY は使えないため処理できません\n値がすべて0です"},
        {"[Option]\nMaxSize=5000\nMaxSizeUnit=2\n", "処理可能な上限ファイルサイズは4GBです"},
    };
    for (const auto& c : cases) {
        testsupport::WriteText(dir_ / "Tessavo.ini", c.ini);
        // The size from the file in the last case.
        std::vector<std::string> arguments{"--settings", "photo.jpg", "second.jpg", "-o", "out/"};
        if (std::string(c.ini).find("MaxSize") == std::string::npos) arguments.insert(arguments.begin(), {"-s", "10KB"});
        const Result result = Run(arguments);
        EXPECT_EQ(result.status, 2) << c.ini;
        const std::string said = std::string("tessavo-cli: ") + c.said + "\n";
        EXPECT_EQ(result.err.find(said), 0u) << result.err;
        // Said once, not once a picture.
        EXPECT_EQ(result.err.find(c.said, said.size()), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Jpegファイルの作成に失敗"), std::string::npos) << result.err;
        EXPECT_FALSE(testsupport::FileExists(dir_ / "out/photo.jpg")) << c.ini;
    }
}

// The shipped plug-ins are found beside the program wherever it is started; a library lying in
// the working directory never runs.
TEST_F(Cli, OtherFormatsGoThroughTheProgramsOwnPlugIns) {
    testsupport::WriteText(dir_ / "planted.spi", "not even a library");
    const auto bmp = testsupport::EncodeBmp(testsupport::PhotoLike(120, 90, 3));
    testsupport::WriteFile(dir_ / "scan.bmp", bmp);
    ASSERT_EQ(mkdir((dir_ / "out").c_str(), 0755), 0);
    const Result result = Run({"--size", Bytes(bmp.size() / 5), "scan.bmp", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto decoded = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out/scan.jpg"));
    EXPECT_EQ(decoded.width, 120u);
    EXPECT_EQ(decoded.height, 90u);
    EXPECT_EQ(result.err.find("planted.spi"), std::string::npos) << result.err;
}

// Plug-ins run in helper processes: a run of JPEG files starts none, so a plug-in in the user's
// folder is not even looked at; a folder, which may hold other formats, has them loaded.
TEST_F(Cli, PlugInsAreLoadedOnlyWhenAnInputMayNeedThem) {
    const std::string folder = dir_ / "plugins";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    testsupport::WriteText(folder + "/broken.spi", "not even a library");
    std::filesystem::create_directories(dir_ / ".no-config/registry");
    testsupport::WriteText(dir_ / ".no-config/registry/HKEY_CURRENT_USER.ini",
                           "[Software\\Quenthar\\Susie\\Plug-in]\nPath=" + folder + "\n");
    ASSERT_EQ(mkdir((dir_ / "in").c_str(), 0755), 0);
    std::filesystem::copy_file(dir_ / "photo.jpg", dir_ / "in/photo.jpg");
    const std::string target = Bytes(photo_.size() / 2);

    const Result files = Run({"-s", target, "photo.jpg", "-o", "out"});
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.err.find("broken.spi"), std::string::npos) << files.err;
    const Result tree = Run({"-s", target, "in", "-o", "tree"});
    EXPECT_NE(tree.err.find("broken.spi"), std::string::npos) << tree.err;
    EXPECT_TRUE(testsupport::FileExists(dir_ / "tree/photo.jpg"));
}

// A file that a plug-in takes but cannot read to the end is a failure, not a success.
// A plug-in that crashes or ends its process fails its own picture only: the run goes on, the other
// pictures are written, and the results reach the script.
TEST_F(Cli, APlugInThatCrashesOrExitsFailsOnlyItsPicture) {
    const std::string folder = dir_ / "plugins";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::filesystem::copy_file(inputstest::kFaultyPlugin, folder + "/faulty.spi");
    ASSERT_EQ(chmod((folder + "/faulty.spi").c_str(), 0755), 0);
    std::filesystem::create_directories(dir_ / ".no-config/registry");
    testsupport::WriteText(dir_ / ".no-config/registry/HKEY_CURRENT_USER.ini",
                           "[Software\\Quenthar\\Susie\\Plug-in]\nPath=" + folder + "\n");
    testsupport::WriteFile(dir_ / "crash.tsf", inputstest::FaultFile("GetPicture", "segv"));
    testsupport::WriteFile(dir_ / "gone.tsf", inputstest::FaultFile("GetPicture", "exit"));
    const Result result = Run({"--json", "-j", "3", "-s", Bytes(photo_.size() / 2), "crash.tsf", "photo.jpg", "gone.tsf",
                               "-o", "out"});
    EXPECT_EQ(result.status, 1) << result.err;
    const auto objects = ParseJsonObjects(result.out);
    ASSERT_EQ(objects.size(), 3u) << result.out;
    EXPECT_EQ(objects[0].at("status"), "failed");
    EXPECT_EQ(objects[1].at("status"), "written");
    EXPECT_EQ(objects[2].at("status"), "failed");
    EXPECT_TRUE(testsupport::FileExists(dir_ / "out/photo.jpg"));
    EXPECT_NE(result.err.find("faulty.spi"), std::string::npos) << result.err;
}

TEST_F(Cli, APictureThePlugInsCannotReadCountsAsFailed) {
    auto bmp = testsupport::EncodeBmp(testsupport::PhotoLike(120, 90, 3));
    bmp.resize(bmp.size() / 2);
    testsupport::WriteFile(dir_ / "cut.bmp", bmp);
    ASSERT_EQ(mkdir((dir_ / "out").c_str(), 0755), 0);
    const Result result = Run({"--size", "10KB", "cut.bmp", "out"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("失敗 1 件"), std::string::npos) << result.out;
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out/cut.jpg"));
}

// Settings that say OverWrite=1 never turn a run with an output into writing over its input.
TEST_F(Cli, OnlyTheCommandLinesOwnOverwriteWritesOverTheInput) {
    testsupport::WriteText(dir_ / "Tessavo.ini", "[Option]\nOverWrite=1\n");
    const Result result = Run({"--settings", "--size", Bytes(photo_.size() / 2), "photo.jpg", "out.jpg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(testsupport::ReadFile(dir_ / "photo.jpg"), photo_);
    EXPECT_LT(testsupport::FileSize(dir_ / "out.jpg"), photo_.size() / 2);
}

TEST_F(Cli, SeveralInputsGoIntoAnOutputFolderItMakes) {
    ASSERT_EQ(mkdir((dir_ / "more").c_str(), 0755), 0);
    testsupport::WriteFile(dir_ / "more/a.jpg", photo_);
    testsupport::WriteFile(dir_ / "second.jpg", photo_);
    const Result result = Run({"--size=" + std::to_string(photo_.size() / 2) + "b", "photo.jpg", "more", "second.jpg",
                               "-o", "made/deeper"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(testsupport::ListFolder(dir_ / "made/deeper"), (std::vector<std::string>{"a.jpg", "photo.jpg", "second.jpg"}));
    EXPECT_NE(result.out.find("書き込み 3 件"), std::string::npos) << result.out;
}

// All inputs are one run: of two with one output name the later is skipped, whichever input
// each came from, and the progress line counts the pictures of every input.
TEST_F(Cli, InputsWithOneOutputNameNeverWriteOverEachOther) {
    ASSERT_EQ(mkdir((dir_ / "a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ / "b").c_str(), 0755), 0);
    const std::vector<uint8_t> other = testsupport::EncodeJpeg(testsupport::PhotoLike(200, 150, 9), {.quality = 95});
    testsupport::WriteFile(dir_ / "a/x.jpg", photo_);
    testsupport::WriteFile(dir_ / "b/x.jpg", other);
    const uint64_t target = std::min(photo_.size(), other.size()) / 2;
    const Result result = Run({"--size", Bytes(target), "a", "b/x.jpg", "-o", "out"}, true);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("1/2  x.jpg"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2/2  x.jpg"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("書き込み 1 件, スキップ 1 件, 失敗 0 件"), std::string::npos) << result.out;
    // The skipped one says which input took the name.
    EXPECT_NE(result.err.find("書き込み済みの入力\t: a/x.jpg"), std::string::npos) << result.err;
    // The one output is the first input's: its picture, not the other's.
    const auto written = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out/x.jpg"));
    const auto first = testsupport::DecodeJpeg(photo_);
    const auto second = testsupport::DecodeJpeg(other);
    uint64_t to_first = 0, to_second = 0;
    for (size_t i = 0; i < written.samples.size(); ++i) {
        to_first += static_cast<uint64_t>(std::abs(written.samples[i] - first.samples[i]));
        to_second += static_cast<uint64_t>(std::abs(written.samples[i] - second.samples[i]));
    }
    EXPECT_LT(to_first, to_second);
}

TEST_F(Cli, JsonSummaryForScripts) {
    testsupport::WriteText(dir_ / "note.jpg", "no picture");
    const uint64_t target = photo_.size() / 2;
    const Result result = Run({"--json", "--size", Bytes(target), "photo.jpg", "note.jpg", "-o", "out"});
    EXPECT_EQ(result.status, 1);
    const auto objects = ParseJsonObjects(result.out);
    ASSERT_EQ(objects.size(), 2u) << result.out;
    EXPECT_EQ(objects[0].at("source"), "photo.jpg");
    EXPECT_EQ(objects[0].at("destination"), "out/photo.jpg");
    EXPECT_EQ(objects[0].at("status"), "written");
    EXPECT_EQ(std::stoull(objects[0].at("size")), testsupport::FileSize(dir_ / "out/photo.jpg"));
    EXPECT_GT(std::stoi(objects[0].at("quality")), 0);
    EXPECT_EQ(std::stoull(objects[0].at("target")), target);
    EXPECT_EQ(objects[0].at("reason"), "fits");
    EXPECT_EQ(objects[0].at("message"), "null");
    EXPECT_EQ(objects[1].at("source"), "note.jpg");
    EXPECT_EQ(objects[1].at("status"), "failed");
    EXPECT_EQ(objects[1].at("destination"), "null");
    // Why, as a stable word for the script and in the words a person reads.
    EXPECT_EQ(objects[1].at("reason"), "unsupported");
    EXPECT_EQ(objects[1].at("message").rfind("対応していないフォーマットです", 0), 0u) << objects[1].at("message");
}

// --total-size: every picture at one quality, the outputs together under the budget, and what the
// summary and --json say of the set; out of reach, nothing is written and the exit status is 1.
TEST_F(Cli, TotalSizeWritesEveryPictureAtOneQualityUnderTheBudget) {
    uint64_t inputs = photo_.size();
    for (const uint32_t seed : {7u, 8u}) {
        const std::vector<uint8_t> other = testsupport::EncodeJpeg(testsupport::PhotoLike(160, 120, seed), {.quality = 95});
        testsupport::WriteFile(dir_ / ("photo" + std::to_string(seed) + ".jpg"), other);
        inputs += other.size();
    }
    const uint64_t budget = inputs / 3;
    const Result result = Run({"--json", "--total-size", Bytes(budget), "photo.jpg", "photo7.jpg", "photo8.jpg", "-o", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    const nlohmann::json summary = nlohmann::json::parse(result.out);
    const nlohmann::json& set = summary.at("set");
    EXPECT_EQ(set.at("status"), "fits");
    EXPECT_EQ(set.at("budget"), budget);
    EXPECT_EQ(set.at("pictures"), 3);
    EXPECT_TRUE(set.at("per_file_target").is_null());
    uint64_t total = 0;
    for (const nlohmann::json& input : summary.at("inputs")) {
        EXPECT_EQ(input.at("status"), "written");
        EXPECT_EQ(input.at("quality"), set.at("quality"));
        total += testsupport::FileSize(dir_ / input.at("destination").get<std::string>());
    }
    EXPECT_EQ(set.at("total"), total);
    EXPECT_LT(total, budget);

    const Result text = Run({"--total-size", Bytes(budget), "photo.jpg", "photo7.jpg", "photo8.jpg", "-o", "text"});
    EXPECT_NE(text.out.find("合計 " + std::to_string(total) + " Byte (目的サイズ " + std::to_string(budget) +
                            " Byte), 共通の品質 " + std::to_string(set.at("quality").get<int>()) + ", 画像 3 枚\n"),
              std::string::npos)
        << text.out;

    const Result out_of_reach = Run({"--json", "--total-size", "600B", "photo.jpg", "photo7.jpg", "-o", "none"});
    EXPECT_EQ(out_of_reach.status, 1);
    const nlohmann::json unreachable = nlohmann::json::parse(out_of_reach.out);
    EXPECT_EQ(unreachable.at("set").at("status"), "unreachable");
    EXPECT_EQ(unreachable.at("set").at("quality"), 0);
    EXPECT_GT(unreachable.at("set").at("total").get<uint64_t>(), 600u);
    for (const nlohmann::json& input : unreachable.at("inputs")) EXPECT_EQ(input.at("reason"), "set_unreachable");
    EXPECT_TRUE(testsupport::ListFolder(dir_ / "none").empty());
}

// --force replaces a file at the output place; two inputs whose outputs land in one place, however
// they are spelt, give the first one's output and skip the second.
TEST_F(Cli, ForceReplacesAndOnePlaceTakesOneOutput) {
    const std::string target = Bytes(photo_.size() / 2);
    ASSERT_EQ(mkdir((dir_ / "out").c_str(), 0755), 0);
    testsupport::WriteText(dir_ / "out/photo.jpg", "an older output");
    const Result forced = Run({"-s", target, "-f", "photo.jpg", "-o", "out"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_LT(testsupport::FileSize(dir_ / "out/photo.jpg"), photo_.size() / 2);

    ASSERT_EQ(mkdir((dir_ / "photos").c_str(), 0755), 0);
    const std::vector<uint8_t> other = testsupport::EncodeJpeg(testsupport::PhotoLike(160, 120, 9), {.quality = 95});
    testsupport::WriteFile(dir_ / "photos/photo.jpg", other);
    const Result clash = Run({"--json", "-s", target, "photo.jpg", "photos/", "-o", "fresh/"});
    EXPECT_EQ(clash.status, 1) << clash.err;
    const auto objects = ParseJsonObjects(clash.out);
    ASSERT_EQ(objects.size(), 2u) << clash.out;
    EXPECT_EQ(objects[0].at("status"), "written");
    EXPECT_EQ(objects[1].at("status"), "skipped");
    EXPECT_NE(clash.err.find("同じ名前のファイルが既にあるため処理をスキップします"), std::string::npos) << clash.err;
    const auto written = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "fresh/photo.jpg"));
    EXPECT_EQ(written.width, 200u);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "photos/photo.jpg"), other);
}

// A file name is any bytes: in the JSON those that are no UTF-8 read back to themselves (as Python's
// surrogateescape reads \udcNN), and the rest stays as it is.
TEST_F(Cli, NamesThatAreNoUtf8ReadBackToTheirBytes) {
    const std::string name = "caf\xe9 \xe5\x86\x99\"q\".jpg";  // Latin-1 é, then a UTF-8 character and quotes
    testsupport::WriteFile(dir_ / name, photo_);
    const Result result = Run({"--json", "-s", Bytes(photo_.size() / 2), name, "-o", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\"source\": \"caf\\udce9 \xe5\x86\x99\\\"q\\\".jpg\""), std::string::npos) << result.out;
}

// A file already under the target is no failure: it is copied as it is, so that a script finds
// every output; written over, it stays as it is.
TEST_F(Cli, AlreadySmallInputsAreCopiedUnchangedAndCountAsDone) {
    const std::vector<uint8_t> big = testsupport::EncodeJpeg(testsupport::PhotoLike(400, 300, 6), {.quality = 95});
    testsupport::WriteFile(dir_ / "big.jpg", big);
    ASSERT_LT(photo_.size() + 1, big.size() / 2);
    const uint64_t target = big.size() / 2;

    const Result json = Run({"--json", "--size", Bytes(target), "photo.jpg", "big.jpg", "-o", "out"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err.find("既に上限サイズ以下"), std::string::npos) << json.err;
    EXPECT_EQ(testsupport::ReadFile(dir_ / "out/photo.jpg"), photo_);
    EXPECT_LT(testsupport::FileSize(dir_ / "out/big.jpg"), target);
    const auto objects = ParseJsonObjects(json.out);
    ASSERT_EQ(objects.size(), 2u) << json.out;
    EXPECT_EQ(objects[0].at("status"), "unchanged");
    EXPECT_EQ(objects[0].at("destination"), "out/photo.jpg");
    EXPECT_EQ(std::stoull(objects[0].at("size")), photo_.size());
    EXPECT_EQ(objects[0].at("quality"), "null");
    EXPECT_EQ(objects[1].at("status"), "written");

    const Result text = Run({"--size", Bytes(photo_.size() + 1), "photo.jpg", "copy.jpg"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(testsupport::ReadFile(dir_ / "copy.jpg"), photo_);
    EXPECT_NE(text.out.find("書き込み 0 件, そのまま 1 件, スキップ 0 件, 失敗 0 件"), std::string::npos) << text.out;

    const Result in_place = Run({"--overwrite", "--size", Bytes(photo_.size() + 1), "photo.jpg"});
    EXPECT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(testsupport::ReadFile(dir_ / "photo.jpg"), photo_);
    EXPECT_NE(in_place.out.find("そのまま 1 件"), std::string::npos) << in_place.out;
}

// A copy of a file already under the target leaves out where and when the photo was taken unless
// Exif is kept; its picture is copied byte for byte either way.
TEST_F(Cli, AnUnchangedCopyLeavesOutExifUnlessItIsKept) {
    std::vector<uint8_t> camera = photo_;
    const std::vector<uint8_t> exif = testsupport::ExifSegment(300);
    camera.insert(camera.begin() + 2, exif.begin(), exif.end());
    testsupport::WriteFile(dir_ / "camera.jpg", camera);
    const std::string target = Bytes(camera.size() + 1);

    ASSERT_EQ(Run({"-s", target, "camera.jpg", "plain.jpg"}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "plain.jpg"), photo_);
    ASSERT_EQ(Run({"-s", target, "--exif", "camera.jpg", "kept.jpg"}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "kept.jpg"), camera);
}

// Outputs keep their source's times with -p, and always when they replace the source.
TEST_F(Cli, PreserveTimesKeepsTheSourcesModificationTime) {
    const timespec old_times[2] = {{981173106, 123456789}, {981173045, 987654321}};  // February 2001
    const auto modified = [this](const char* name) {
        struct stat info {};
        EXPECT_EQ(stat((dir_ / name).c_str(), &info), 0) << name;
        return std::pair<time_t, long>(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    };
    const std::pair<time_t, long> old_time{old_times[1].tv_sec, old_times[1].tv_nsec};
    const auto bmp = testsupport::EncodeBmp(testsupport::PhotoLike(120, 90, 3));
    testsupport::WriteFile(dir_ / "scan.bmp", bmp);
    const std::string half = Bytes(photo_.size() / 2);
    const struct {
        std::vector<std::string> arguments;
        const char* output;
        bool kept;
    } cases[] = {
        {{"-p", "--size", half, "photo.jpg", "written.jpg"}, "written.jpg", true},
        {{"--preserve-times", "--size", Bytes(photo_.size() + 1), "photo.jpg", "copied.jpg"}, "copied.jpg", true},
        {{"-p", "--size", Bytes(bmp.size() / 5), "scan.bmp", "scan.jpg"}, "scan.jpg", true},
        {{"--size", half, "photo.jpg", "new.jpg"}, "new.jpg", false},
        {{"--overwrite", "--size", half, "photo.jpg"}, "photo.jpg", true},
    };
    for (const auto& c : cases) {
        for (const char* source : {"photo.jpg", "scan.bmp"}) {
            ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / source).c_str(), old_times, 0), 0);
        }
        const Result result = Run(c.arguments);
        ASSERT_EQ(result.status, 0) << c.output << "\n" << result.err;
        if (c.kept) {
            EXPECT_EQ(modified(c.output), old_time) << c.output;
        } else {
            EXPECT_GT(modified(c.output).first, old_time.first + 3600) << c.output;
        }
    }
    EXPECT_LT(testsupport::FileSize(dir_ / "photo.jpg"), photo_.size() / 2);
}

// With --shrink a picture that no quality brings under the target is written smaller, and the
// summary and the JSON say from what size to what size.
TEST_F(Cli, ShrinkWritesTheLargestSizeThatFitsAndSaysSo) {
    // Below what quality 0 reaches at 200 x 150.
    const auto source = testsupport::DecodeJpeg(photo_);
    const engine::MeasuredStream at_zero = engine::MeasureJpeg(
        testsupport::Prepared({source.width, source.height, source.samples}),
        engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings()), 0);
    ASSERT_TRUE(at_zero.ok);
    const uint64_t target = at_zero.size * 9 / 10;
    const Result refused = Run({"--size", Bytes(target), "photo.jpg", "out.jpg"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));

    const Result text = Run({"--shrink", "--size", Bytes(target), "photo.jpg", "out.jpg"});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto decoded = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out.jpg"));
    EXPECT_LT(testsupport::FileSize(dir_ / "out.jpg"), target);
    EXPECT_LT(decoded.width, 200u);
    // The aspect ratio kept, the short side rounded to the nearest pixel.
    const auto short_side = [](uint32_t long_side) { return static_cast<uint32_t>(std::lround(150.0 * long_side / 200.0)); };
    EXPECT_EQ(decoded.height, short_side(decoded.width));
    // The largest that fits at the shrink quality (75): one more pixel on the long side does not.
    const auto size_at = [&](uint32_t long_side) {
        const auto resized = engine::ResizePicture(testsupport::Prepared({source.width, source.height, source.samples}),
                                                   long_side, short_side(long_side));
        EXPECT_TRUE(resized);
        const engine::MeasuredStream stream = engine::MeasureJpeg(
            *resized,
            engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings()), 75);
        EXPECT_TRUE(stream.ok);
        return stream.size;
    };
    EXPECT_LT(size_at(decoded.width), target) << decoded.width;
    EXPECT_GE(size_at(decoded.width + 1), target) << decoded.width;
    const std::string shrunk = std::to_string(decoded.width) + "×" + std::to_string(decoded.height);
    EXPECT_NE(text.out.find("縮小 200×150 → " + shrunk), std::string::npos) << text.out;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text.out, match, std::regex("品質 ([0-9]+)\t"))) << text.out;
    EXPECT_GE(std::stoi(match[1]), 75);

    const Result json = Run({"--json", "--shrink=90", "--size", Bytes(target), "photo.jpg", "out90.jpg"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto objects = ParseJsonObjects(json.out);
    ASSERT_EQ(objects.size(), 1u) << json.out;
    EXPECT_EQ(objects[0].at("shrunk_from"), "200x150");
    const auto decoded90 = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out90.jpg"));
    EXPECT_EQ(objects[0].at("shrunk_to"), std::to_string(decoded90.width) + "x" + std::to_string(decoded90.height));
    EXPECT_GE(std::stoi(objects[0].at("quality")), 90);
    // A higher quality leaves room for fewer pixels.
    EXPECT_LE(decoded90.width, decoded.width);

    const Result plain = Run({"--json", "--shrink", "--size", Bytes(photo_.size() / 2), "photo.jpg", "half.jpg"});
    EXPECT_EQ(ParseJsonObjects(plain.out).at(0).at("shrunk_to"), "null");
}

// File names may hold anything: what the terminal is shown of them is never obeyed.
TEST_F(Cli, ControlCharactersInNamesAreShownEscaped) {
    const std::string name = "evil\x1b[2Jname\x07.jpg";
    testsupport::WriteFile(dir_ / name, photo_);
    const Result result = Run({"--size", Bytes(photo_.size() / 2), name, "-o", "out/"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.out.find('\x07'), std::string::npos);
    EXPECT_NE(result.out.find("evil\\x1B[2Jname\\x07.jpg"), std::string::npos) << result.out;
    EXPECT_TRUE(testsupport::FileExists(dir_ / ("out/" + name)));
}

TEST_F(Cli, AnUnreadableSettingsFileIsSaidAndTheDefaultsServe) {
    ASSERT_EQ(mkfifo((dir_ / "Tessavo.ini").c_str(), 0644), 0);
    const Result result = Run({"--settings", "--size", Bytes(photo_.size() / 2), "photo.jpg", "out.jpg"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("設定ファイルを読み込めないため既定の設定を使います: " + (dir_ / "Tessavo.ini")), std::string::npos)
        << result.err;
}

// A settings file saved as UTF-16 is said to be so; the defaults serve (a colour output, not the
// grey one the file asks for), and the file stays as it was.
TEST_F(Cli, AUtf16SettingsFileIsSaidAndTheDefaultsServe) {
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Option]\r\nGrayScale=1\r\n")) utf16 += std::string{c, '\0'};
    testsupport::WriteText(dir_ / "Tessavo.ini", utf16);
    const Result result = Run({"--settings", "--size", Bytes(photo_.size() / 2), "photo.jpg", "out.jpg"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("設定ファイルがUTF-16で保存されているため既定の設定を使います (UTF-8で保存し直して下さい): " +
                              (dir_ / "Tessavo.ini")),
              std::string::npos)
        << result.err;
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out.jpg")).components, 3);
    EXPECT_EQ(testsupport::ReadText(dir_ / "Tessavo.ini"), utf16);
}

}  // namespace
