// tessavo-cli speaks the language of its environment: English for anything but Japanese, with not
// one Japanese character in its help, messages, progress or summary; Japanese for ja*.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_cli.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::Result;
using clitest::RunCli;
using testsupport::TempDir;

// The first byte that is not ASCII, with what surrounds it; empty when every byte is ASCII.
std::string FirstNonAscii(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            const size_t from = text.rfind('\n', i) == std::string::npos ? 0 : text.rfind('\n', i) + 1;
            return text.substr(from, text.find('\n', i) - from);
        }
    }
    return {};
}

// The commands that between them show every kind of text: the help, a usage error, a refused
// value, and a run on a terminal with progress, notices and a summary of every common outcome.
struct Command {
    const char* what;
    std::vector<std::string> arguments;
    bool terminal;
};

class CliLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder_ / "in");
        // Noise needs the search to bring it under 10KB; the solid picture is already small.
        testsupport::WriteJpeg(folder_ / "in/noise.jpg", testsupport::Noise(160, 160));
        testsupport::WriteJpeg(folder_ / "in/small.jpg", testsupport::Solid(32, 32, 10, 20, 30));
        testsupport::WriteText(folder_ / "in/broken.jpg", "not a picture");
        testsupport::WriteText(folder_ / "taken.jpg", "already here");
    }

    std::vector<Command> Commands() const {
        return {
            {"help", {"--help"}, false},
            {"no input", {}, false},
            {"a wrong size", {"--size", "lots", "in", "-o", "out"}, false},
            {"a run", {"--size", "10KB", "in", folder_ / "missing.jpg", "-o", "out"}, true},
            {"an existing output", {"--size", "1KB", "in/noise.jpg", "taken.jpg"}, true},
            {"a picture that stays over its target",
             {"--size", "1KB", "--lowest-quality", "90", "in/noise.jpg", "-o", "low"},
             false},
        };
    }

    TempDir folder_;
};

TEST_F(CliLanguage, EveryLocaleButJapaneseGetsEnglishWithoutOneJapaneseCharacter) {
    for (const char* locale : {"C", "POSIX", "C.UTF-8", "en_US.UTF-8", "en_GB", "de_DE.UTF-8", ""}) {
        for (const Command& command : Commands()) {
            const Result result = RunCli(folder_.Path(), command.arguments, command.terminal, nullptr, {}, locale);
            SCOPED_TRACE(std::string(locale) + ", " + command.what + "\n" + result.out + result.err);
            EXPECT_FALSE(result.out.empty() && result.err.empty());
            EXPECT_EQ(FirstNonAscii(result.out), "");
            EXPECT_EQ(FirstNonAscii(result.err), "");
        }
    }
}

TEST_F(CliLanguage, TheEnglishTextsSayWhatTheJapaneseOnesSay) {
    const Result help = RunCli(folder_.Path(), {"--help"}, false, nullptr, {}, "en_US.UTF-8");
    EXPECT_EQ(help.out.rfind("Usage: tessavo-cli [options] INPUT... -o OUTPUT\n", 0), 0u) << help.out;
    const Result run = RunCli(folder_.Path(), {"--size", "10KB", "in", "-o", "out"}, false, nullptr, {}, "C");
    EXPECT_NE(run.out.find("written\tquality "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("unchanged\t\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 written, 1 unchanged, 0 skipped, 1 failed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Unsupported format\n"), std::string::npos) << run.err;
}

TEST_F(CliLanguage, JapaneseLocalesGetTheJapaneseTexts) {
    for (const char* locale : {"ja_JP.UTF-8", "ja_JP.eucJP", "ja"}) {
        const Result help = RunCli(folder_.Path(), {"--help"}, false, nullptr, {}, locale);
        EXPECT_EQ(help.out.rfind("使い方: tessavo-cli [オプション] 入力... -o 出力\n", 0), 0u) << locale << "\n"
                                                                                               << help.out;
        const Result run = RunCli(folder_.Path(), {"--size", "10KB", "in", "-o", std::string("out-") + locale}, false,
                                  nullptr, {}, locale);
        EXPECT_NE(run.out.find("書き込み 1 件, そのまま 1 件, スキップ 0 件, 失敗 1 件\n"), std::string::npos)
            << run.out;
    }
}

}  // namespace
