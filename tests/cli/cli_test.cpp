// tessavo-cli end to end: the real program on files the tests write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <thread>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/prepared.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Runs tessavo-cli in `folder` with `arguments`.
Result RunCli(const std::string& folder, const std::vector<std::string>& arguments) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(TESSAVO_CLI)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TESSAVO_CLI, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Result result;
    std::thread errors([&] { result.err = Drain(err[0]); });
    result.out = Drain(out[0]);
    errors.join();
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class Cli : public ::testing::Test {
protected:
    Cli() {
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(200, 150, 6), {.quality = 95});
        testsupport::WriteFile(dir_ / "photo.jpg", photo_);
    }
    Result Run(const std::vector<std::string>& arguments) { return RunCli(dir_.Path(), arguments); }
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

TEST_F(Cli, ExitStatuses) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* err_part;  // expected in standard error
    } cases[] = {
        {{"--size", Bytes(photo_.size()), "photo.jpg", "out.jpg"}, 1, "既に上限サイズ以下"},
        {{"--size", "10B", "photo.jpg", "out.jpg"}, 1, "最大圧縮率でも目的サイズ以下にできません"},
        {{"--size", "1MB", "photo.png", "out.jpg"}, 1, "対応していないフォーマットです"},
        {{"--size", "1KB", "missing.jpg", "out.jpg"}, 1, "指定されたファイルが見つかりません"},
        {{"--size", "1KB", "note.jpg", "out.jpg"}, 1, "対応していないフォーマットです"},
        {{}, 2, "使い方: tessavo-cli"},
        {{"photo.jpg"}, 2, "--overwrite"},
        {{"--bogus", "photo.jpg", "out.jpg"}, 2, "不明なオプションです: --bogus"},
        {{"--size", "abc", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--size", "0KB", "photo.jpg", "out.jpg"}, 2, "--size"},
        {{"--mode", "fast", "photo.jpg", "out.jpg"}, 2, "--mode"},
        {{"--lowest-quality", "101", "photo.jpg", "out.jpg"}, 2, "--lowest-quality"},
        {{"a.jpg", "b.jpg", "c.jpg"}, 2, "引数が多すぎます"},
    };
    testsupport::WriteText(dir_ / "photo.png", "not a picture");
    testsupport::WriteText(dir_ / "note.jpg", "not a picture either");
    for (const auto& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.err_part << "\n" << result.err;
        EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
    }
    EXPECT_FALSE(testsupport::FileExists(dir_ / "out.jpg"));
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--lowest-quality N"), std::string::npos);
}

TEST_F(Cli, OverwriteReplacesTheInputInPlace) {
    const Result result = Run({"--overwrite", "--quiet", "--size", Bytes(photo_.size() / 2), "photo.jpg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_LT(testsupport::FileSize(dir_ / "photo.jpg"), photo_.size() / 2);
    EXPECT_EQ(testsupport::ListFolder(dir_.Path()), std::vector<std::string>{"photo.jpg"});
    EXPECT_TRUE(result.out.empty());
}

TEST_F(Cli, FoldersWithSettingsFromTessavoIni) {
    ASSERT_EQ(mkdir((dir_ / "in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ / "in/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ / "out").c_str(), 0755), 0);
    testsupport::WriteFile(dir_ / "in/a.jpg", photo_);
    testsupport::WriteFile(dir_ / "in/sub/b.jpg", photo_);
    // The unit of the settings file is bytes, so a plain --size is a byte count; grayscale too.
    const std::string ini = "[Option]\nMaxSizeUnit=0\nGrayScale=1\n";
    testsupport::WriteText(dir_ / "Tessavo.ini", ini);
    const Result result = Run({"--subfolders", "--size", std::to_string(photo_.size() / 2), "in", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* name : {"out/a.jpg", "out/sub/b.jpg"}) {
        EXPECT_LT(testsupport::FileSize(dir_ / name), photo_.size() / 2) << name;
        EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / name)).components, 1) << name;
    }
    EXPECT_EQ(testsupport::ReadText(dir_ / "Tessavo.ini"), ini);  // read, never written
    EXPECT_NE(result.out.find("書き込み 2 件"), std::string::npos);

    const Result not_a_folder = Run({"--size", "10KB", "in", "photo.jpg"});
    EXPECT_EQ(not_a_folder.status, 1);
    EXPECT_NE(not_a_folder.err.find("出力先に無効なパスが指定されています"), std::string::npos);
}

TEST_F(Cli, AnIntervalOutsideItsRangeRefusesToRun) {
    testsupport::WriteText(dir_ / "Tessavo.ini", "[Option]\nFindOptimizeQualityInterval=100\n");
    const Result result = Run({"--size", "10KB", "photo.jpg", "out.jpg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Interval の設定可能範囲は1～99です (現在の設定値 : 100)"), std::string::npos);
}

TEST_F(Cli, OtherFormatsGoThroughThePlugInsOfTheCurrentDirectory) {
    testsupport::PluginFolders::Install(testsupport::kShippedBmpPlugin, dir_.Path(), "ifbmp.spi");
    const auto bmp = testsupport::EncodeBmp(testsupport::PhotoLike(120, 90, 3));
    testsupport::WriteFile(dir_ / "scan.bmp", bmp);
    ASSERT_EQ(mkdir((dir_ / "out").c_str(), 0755), 0);
    const Result result = Run({"--size", Bytes(bmp.size() / 5), "scan.bmp", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto decoded = testsupport::DecodeJpeg(testsupport::ReadFile(dir_ / "out/scan.jpg"));
    EXPECT_EQ(decoded.width, 120u);
    EXPECT_EQ(decoded.height, 90u);
}

}  // namespace
