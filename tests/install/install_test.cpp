// `cmake --install` into a temporary prefix: every file in its place, and the installed command
// line at work from a folder that holds neither the build nor any plug-in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/language.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

const std::string kAppId = TESSAVO_APP_ID;
const std::string kPluginDir = TESSAVO_INSTALL_PLUGIN_DIR;
const std::string kHelperDir = TESSAVO_INSTALL_HELPER_DIR;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `arguments[0]` in `folder`; standard output and error are kept in files of `scratch`.
Result RunProgram(const std::vector<std::string>& arguments, const std::string& folder, const TempDir& scratch) {
    const std::string out = scratch / "stdout";
    const std::string err = scratch / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0 || err_fd < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        testsupport::UseLocale(testsupport::kJapaneseLocale);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testsupport::ReadText(out), testsupport::ReadText(err)};
}

// The width and height in a PNG file's header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    const std::vector<uint8_t> bytes = testsupport::ReadFile(path);
    if (bytes.size() < 24) return {0, 0};
    const auto big_endian = [&](size_t at) {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    return {big_endian(16), big_endian(20)};
}

bool IsExecutableFile(const std::string& path) { return fs::is_regular_file(path) && access(path.c_str(), X_OK) == 0; }

// A prefix installed by the build's own install rules, and a working folder apart from it with
// a configuration folder of its own, so that no registry file names a plug-in folder.
class Install : public ::testing::Test {
protected:
    Install() : config_home_("XDG_CONFIG_HOME", scratch_ / "config") {
        fs::create_directories(elsewhere_);
        fs::create_directories(scratch_ / "config");
        const Result installed = RunProgram({TESSAVO_CMAKE, "--install", TESSAVO_BUILD_DIR, "--prefix", prefix_}, scratch_.Path(), scratch_);
        EXPECT_EQ(installed.status, 0) << installed.out << installed.err;
    }

    std::string Installed(const std::string& path) const { return prefix_ + "/" + path; }
    std::string Cli() const { return Installed("bin/tessavo-cli"); }
    Result RunCli(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{Cli()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, elsewhere_, scratch_);
    }

    TempDir scratch_;
    TempDir pictures_;
    const std::string prefix_ = scratch_ / "prefix";
    const std::string elsewhere_ = scratch_ / "elsewhere";
    testsupport::ScopedEnvironment config_home_;
};

TEST_F(Install, PutsEveryFileInItsPlace) {
    EXPECT_TRUE(IsExecutableFile(Cli()));
    EXPECT_TRUE(IsExecutableFile(Installed(kHelperDir + "/tessavo-plugin-host")));
    EXPECT_TRUE(fs::is_regular_file(Installed("share/man/man1/tessavo-cli.1")));

    // The plug-ins we ship and no other: the test plug-ins stay in the build.
    std::set<std::string> plugins;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
        if (entry.path().extension() == ".spi") plugins.insert(fs::relative(entry.path(), prefix_).string());
    }
    EXPECT_EQ(plugins, (std::set<std::string>{kPluginDir + "/ifbmp.spi", kPluginDir + "/ifpng.spi"}));

    if (!TESSAVO_WITH_UI) return;
    EXPECT_TRUE(IsExecutableFile(Installed("bin/tessavo")));
    EXPECT_TRUE(fs::is_regular_file(Installed("share/applications/" + kAppId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(Installed("share/metainfo/" + kAppId + ".metainfo.xml")));
    for (const uint32_t size : {48u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(Installed("share/icons/hicolor/" + folder + "/apps/" + kAppId + ".png")), std::make_pair(size, size))
            << folder;
    }
    EXPECT_NE(testsupport::ReadText(Installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg")).find("<svg"),
              std::string::npos);
}

// The desktop program answers --help and --version as Qt programs do, on its standard output and
// without a window system: no display is reachable here, so a window would end the program.
TEST_F(Install, TheDesktopProgramPrintsItsHelpAndVersionWithoutAWindow) {
    if (!TESSAVO_WITH_UI) GTEST_SKIP() << "built without the desktop program";
    EXPECT_TRUE(fs::is_regular_file(Installed("share/man/man1/tessavo.1")));
    testsupport::ScopedEnvironment no_display("DISPLAY", std::nullopt);
    testsupport::ScopedEnvironment no_wayland("WAYLAND_DISPLAY", std::nullopt);
    testsupport::ScopedEnvironment no_platform("QT_QPA_PLATFORM", std::nullopt);
    struct Case {
        const char* argument;
        int status;
        const char* printed;  // on standard output for 0, on standard error otherwise
    };
    const Case cases[] = {
        {"--help", 0, "--version"},
        {"-h", 0, "--help"},
        {"--version", 0, "Tessavo " TESSAVO_PROJECT_VERSION "\n"},
        {"--no-such-option", 2, "no-such-option"},
    };
    for (const Case& c : cases) {
        const Result result = RunProgram({Installed("bin/tessavo"), c.argument}, elsewhere_, scratch_);
        EXPECT_EQ(result.status, c.status) << c.argument << "\n" << result.err;
        EXPECT_NE((c.status == 0 ? result.out : result.err).find(c.printed), std::string::npos)
            << c.argument << "\n" << result.out << result.err;
    }
}

TEST_F(Install, TheManPageDocumentsEveryOptionOfTheHelp) {
    const Result help = RunCli({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("使い方: tessavo-cli"), std::string::npos) << help.out;

    const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it) {
        options.insert(it->str());
    }
    EXPECT_GE(options.size(), 9u);
    // The English page, man's default, and the Japanese one.
    for (const char* path : {"share/man/man1/tessavo-cli.1", "share/man/ja/man1/tessavo-cli.1"}) {
        // The tags of the page's option entries: the line after each .TP.
        std::vector<std::string> tags;
        std::istringstream page(testsupport::ReadText(Installed(path)));
        for (std::string line; std::getline(page, line);) {
            if (line == ".TP" && std::getline(page, line)) tags.push_back(line);
        }
        for (const std::string& name : options) {
            // In roff every hyphen of an option is written \-; the name ends where no letter or \- follows.
            const std::regex entry(std::regex_replace(name, std::regex("-"), R"(\\-)") + R"(([^a-z\\]|$))");
            const bool found = std::any_of(tags.begin(), tags.end(),
                                           [&](const std::string& tag) { return std::regex_search(tag, entry); });
            EXPECT_TRUE(found) << name << " has no entry in " << path;
        }
    }
}

TEST_F(Install, TheInstalledCommandLineFitsAJpegFromAnotherFolder) {
    // cjpeg, not our encoder, writes the input.
    testsupport::WritePpm(pictures_ / "photo.ppm", testsupport::PhotoLike(320, 240, 3));
    const Result encoded = RunProgram({TESSAVO_CJPEG, "-quality", "95", "-outfile", pictures_ / "photo.jpg", pictures_ / "photo.ppm"},
                               pictures_.Path(), scratch_);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const uint64_t target = testsupport::FileSize(pictures_ / "photo.jpg") / 2;

    const Result result = RunCli({"--size", std::to_string(target) + "B", pictures_ / "photo.jpg", "small.jpg"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string output = elsewhere_ + "/small.jpg";
    ASSERT_TRUE(testsupport::FileExists(output));
    EXPECT_LT(testsupport::FileSize(output), target);
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(testsupport::ReadFile(output));
    EXPECT_EQ(decoded.width, 320u);
    EXPECT_EQ(decoded.height, 240u);
}

// A PNG input read through the installed ifpng.spi, found in lib/tessavo/plugins beside the
// program's bin folder whatever the current directory is, and run by the installed helper.
TEST_F(Install, TheInstalledPngPlugInReadsFromAnotherFolder) {
    const testsupport::Rgb picture = testsupport::PhotoLike(320, 240, 4);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    const std::string png = pictures_ / "photo.png";
    ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, picture.pixels.data(), 0, nullptr));
    const uint64_t target = testsupport::EncodeJpeg(picture, {.quality = 95}).size() / 2;

    const Result result = RunCli({"--size", std::to_string(target) + "B", png, "small.jpg"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string output = elsewhere_ + "/small.jpg";
    ASSERT_TRUE(testsupport::FileExists(output));
    EXPECT_LT(testsupport::FileSize(output), target);
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(output)).width, 320u);
}

}  // namespace
