// Plug-ins that misbehave. Each runs in a helper process of its own: a crash, an exit or a hang
// fails the one picture with a message naming the plug-in, the next picture decodes, a stop
// reaches the plug-in or ends its helper, and no plug-in is ever called twice at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stop_token>
#include <thread>

#include "inputs/image_loader.h"
#include "inputs/susie/plugin_host.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using inputs::PluginFailure;
using inputstest::PluginFolders;
using inputstest::PluginProbe;
using testsupport::MessageRecorder;
using namespace std::chrono_literals;

// Long beside a call that works (a few milliseconds), short for a test that waits for it.
constexpr std::chrono::milliseconds kLimit = 1s;

inputs::PluginCalls Calls(std::chrono::milliseconds picture_limit = kLimit, std::chrono::milliseconds grace = kLimit) {
    inputs::PluginCalls calls = testsupport::TestPluginCalls();
    calls.answer_limit = kLimit;
    calls.picture_limit = picture_limit;
    calls.stop_grace = grace;
    return calls;
}

// A one-pixel picture of the test format: red 30, green 20, blue 10.
std::vector<uint8_t> OnePixelFile() {
    return inputstest::TestFormatFile(inputstest::InfoBlock({.width = 1, .height = 1, .bit_count = 32}),
                                       std::vector<uint8_t>{10, 20, 30, 0});
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto patience = std::chrono::steady_clock::now() + 1min;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > patience) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Under AddressSanitizer a crash would become the sanitizer's report and an exit with status 1;
// the helpers started meanwhile let the signal end them, as it does in any other build.
std::string CrashesAsSignals() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return (options && *options ? std::string(options) + ":" : std::string()) + "handle_segv=0";
}

// The misbehaving plug-in, loaded; it reads the test format as well.
struct FaultyPlugin {
    explicit FaultyPlugin(inputs::PluginCalls calls) : host(recorder, std::move(calls)) {
        PluginFolders::Install(inputstest::kFaultyPlugin, folders.Program(), "faulty.spi");
        patterns += host.LoadPlugins({true, folders.Program()});
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string file = folders.Program() + "/" + name;
        testsupport::WriteFile(file, bytes);
        return file;
    }
    // The helper is started again for the next call, and the plug-in reads a good file.
    void ExpectAGoodPictureToDecode() const {
        const auto bitmap = host.DecodeWithPlugins(Write("good.tsf", OnePixelFile())).bitmap;
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(inputstest::PixelAt(*bitmap, 0, 0), (std::array<uint8_t, 3>{30, 20, 10}));
    }

    const testsupport::ScopedEnvironment sanitizer{"ASAN_OPTIONS", CrashesAsSignals()};
    PluginFolders folders;
    MessageRecorder recorder;
    inputs::SusiePluginHost host;
    std::string patterns;
    const std::string path = folders.Program() + "/faulty.spi";
    const PluginProbe probe{path};
};

struct FaultCase {
    const char* name;
    const char* entry_point;
    const char* deed;
    PluginFailure::Kind kind;
    int number;
    const char* headline;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class PluginFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(PluginFaults, FailTheOnePictureWithAMessageNamingThePlugin) {
    const FaultCase& c = GetParam();
    const FaultyPlugin world(Calls());
    ASSERT_EQ(world.host.Count(), 1);
    const std::string bad = world.Write("bad.tsf", inputstest::FaultFile(c.entry_point, c.deed));
    const std::string said = std::string(c.headline) + "\nプラグイン\t: " + world.path + "\n画像\t: " + bad;

    const inputs::SusiePluginHost::Decoding decoding = world.host.DecodeWithPlugins(bad);
    EXPECT_FALSE(decoding.bitmap);
    EXPECT_FALSE(decoding.stopped);
    ASSERT_TRUE(decoding.failure);
    EXPECT_EQ(decoding.failure->kind, c.kind);
    EXPECT_EQ(decoding.failure->number, c.number);
    EXPECT_EQ(decoding.failure->plugin, world.path);
    // Decoding shows nothing itself; the loader says what happened.
    EXPECT_TRUE(world.recorder.Messages().empty());
    MessageRecorder loader_boxes;
    inputs::ImageLoader loader({&loader_boxes, const_cast<inputs::SusiePluginHost*>(&world.host), nullptr, nullptr});
    EXPECT_FALSE(loader.LoadThroughPlugins(bad));
    EXPECT_EQ(loader_boxes.Texts(), std::vector<std::string>{said});
    ASSERT_NO_FATAL_FAILURE(world.ExpectAGoodPictureToDecode());

    // Asked whether it reads the file, a plug-in that fails there says no, and the host says why.
    if (std::string(c.entry_point) == "IsSupported") {
        EXPECT_FALSE(world.host.AnyPluginSupports(bad));
        EXPECT_EQ(world.recorder.Texts(), std::vector<std::string>{said});
        ASSERT_NO_FATAL_FAILURE(world.ExpectAGoodPictureToDecode());
    }
}

const char* const kCrashed11 = "Susieプラグインが異常終了しました (シグナル 11)";
const char* const kEnded0 = "Susieプラグインが処理の途中で終了しました (終了コード 0)";
const char* const kNoAnswer = "Susieプラグインが時間内に応答しないため中止しました";

INSTANTIATE_TEST_SUITE_P(
    Deeds, PluginFaults,
    testing::Values(
        FaultCase{"is_supported_segv", "IsSupported", "segv", PluginFailure::Kind::Crashed, 11, kCrashed11},
        FaultCase{"is_supported_exit", "IsSupported", "exit", PluginFailure::Kind::Exited, 0, kEnded0},
        FaultCase{"is_supported_hang", "IsSupported", "hang", PluginFailure::Kind::TimedOut, 0, kNoAnswer},
        FaultCase{"get_picture_segv", "GetPicture", "segv", PluginFailure::Kind::Crashed, 11, kCrashed11},
        FaultCase{"get_picture_abort", "GetPicture", "abort", PluginFailure::Kind::Crashed, 6,
                  "Susieプラグインが異常終了しました (シグナル 6)"},
        FaultCase{"get_picture_exit", "GetPicture", "exit", PluginFailure::Kind::Exited, 0, kEnded0},
        FaultCase{"get_picture_hang", "GetPicture", "hang", PluginFailure::Kind::TimedOut, 0, kNoAnswer}),
    [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

struct StopCase {
    const char* name;
    const char* deed;
    std::chrono::milliseconds grace;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PluginStop : public testing::TestWithParam<StopCase> {};

// No time limit here: only the stop can end the call.
TEST_P(PluginStop, EndsTheDecodingWithoutAMessage) {
    const StopCase& c = GetParam();
    const FaultyPlugin world(Calls(std::chrono::milliseconds::max(), c.grace));
    const std::string busy = world.Write("busy.tsf", inputstest::FaultFile("GetPicture", c.deed));
    std::stop_source stop;
    inputs::SusiePluginHost::Decoding decoding;
    std::thread decoder([&] { decoding = world.host.DecodeWithPlugins(busy, UINT64_MAX, stop.get_token()); });
    const bool started = WaitFor([&] { return world.probe.GetPictureCalls() == 1; });
    stop.request_stop();
    decoder.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(decoding.stopped);
    EXPECT_FALSE(decoding.failure);
    EXPECT_FALSE(decoding.bitmap);
    MessageRecorder loader_boxes;
    inputs::ImageLoader loader({&loader_boxes, const_cast<inputs::SusiePluginHost*>(&world.host), nullptr, nullptr});
    EXPECT_FALSE(loader.LoadThroughPlugins(busy, {}, stop.get_token()));
    EXPECT_TRUE(loader_boxes.Messages().empty());
    ASSERT_NO_FATAL_FAILURE(world.ExpectAGoodPictureToDecode());
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginStop,
    testing::Values(
        // The progress callback tells it: with a grace longer than the test, it ended by itself.
        StopCase{"listening", "spin", 10min},
        // Deaf to the stop: its helper is ended after the grace.
        StopCase{"deaf", "hang", 200ms}),
    [](const testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

// A helper that ended between calls (killed from outside) is started again for the next one,
// which does not fail.
// A plug-in that has no memory for the picture says so, and the loader says that, not that the
// plug-ins could not read the file.
TEST(PluginHostCalls, APluginOutOfMemoryIsSaidForWhatItIs) {
    const FaultyPlugin world(Calls());
    const std::string picture = world.Write("big.tsf", inputstest::FaultFile("GetPicture", "nomemory"));
    const inputs::SusiePluginHost::Decoding decoding = world.host.DecodeWithPlugins(picture);
    EXPECT_FALSE(decoding.bitmap);
    EXPECT_FALSE(decoding.failure);
    EXPECT_EQ(decoding.out_of_memory, std::optional<std::string>(world.path));
    MessageRecorder loader_boxes;
    inputs::ImageLoader loader({&loader_boxes, const_cast<inputs::SusiePluginHost*>(&world.host), nullptr, nullptr});
    EXPECT_FALSE(loader.LoadThroughPlugins(picture));
    EXPECT_EQ(loader_boxes.Texts(), std::vector<std::string>{"メモリ不足のためSusieプラグインが画像を読み込めません\nプラグイン\t: " +
                                                             world.path + "\n画像\t: " + picture});
    EXPECT_EQ(loader.LastReport().reason, engine::Reason::plugin_no_memory);
}

TEST(PluginHostCalls, AHelperGoneBetweenCallsIsStartedAgain) {
    const FaultyPlugin world(Calls());
    ASSERT_NO_FATAL_FAILURE(world.ExpectAGoodPictureToDecode());
    const int first = world.probe.LastProcess();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    // Gone once it is a zombie without threads left (each of which holds its socket open until
    // it ends); the host collects it.
    ASSERT_TRUE(WaitFor([&] {
        std::ifstream status("/proc/" + std::to_string(first) + "/status");
        bool zombie = false;
        bool one_thread = false;
        for (std::string line; std::getline(status, line);) {
            zombie = zombie || line.rfind("State:\tZ", 0) == 0;
            one_thread = one_thread || line == "Threads:\t1";
        }
        return zombie && one_thread;
    }));
    ASSERT_NO_FATAL_FAILURE(world.ExpectAGoodPictureToDecode());
    EXPECT_NE(world.probe.LastProcess(), first);
    EXPECT_TRUE(world.recorder.Messages().empty());
}

TEST(PluginHostCalls, AStopBeforeTheDecodingAsksNoPlugin) {
    const FaultyPlugin world(Calls());
    std::stop_source stop;
    stop.request_stop();
    const inputs::SusiePluginHost::Decoding decoding =
        world.host.DecodeWithPlugins(world.Write("good.tsf", OnePixelFile()), UINT64_MAX, stop.get_token());
    EXPECT_TRUE(decoding.stopped);
    EXPECT_TRUE(world.probe.Calls().empty());
}

// Plug-ins are promised never to be called at the same time; runs decode four pictures at once.
TEST(PluginHostCalls, APluginIsNeverCalledFromTwoThreadsAtOnce) {
    const PluginFolders folders;
    MessageRecorder recorder;
    std::string patterns;

    // The record can tell: two hosts have two helpers of one plug-in file, and both are called.
    folders.SetRegistryFolder(folders.Registry());
    PluginFolders::Install(inputstest::kHoldingPlugin, folders.Registry(), "holding.spi");
    const PluginProbe holding(folders.Registry() + "/holding.spi");
    const std::string held_picture = folders.Registry() + "/held.tsh";
    testsupport::WriteFile(held_picture, OnePixelFile());
    {
        inputs::SusiePluginHost first(recorder, Calls(10min));
        inputs::SusiePluginHost second(recorder, Calls(10min));
        patterns += first.LoadPlugins({true, ""});
        patterns += second.LoadPlugins({true, ""});
        holding.HoldPictures(true);
        std::thread inside([&] { first.DecodeWithPlugins(held_picture); });
        const bool held = WaitFor([&] { return holding.PicturesWaiting() == 1; });
        std::thread beside([&] { second.DecodeWithPlugins(held_picture); });
        const bool noted = WaitFor([&] { return holding.EverConcurrent(); });
        holding.HoldPictures(false);
        inside.join();
        beside.join();
        ASSERT_TRUE(held);
        ASSERT_TRUE(noted);
    }

    // One host, four threads, one plug-in that takes its time over each picture.
    PluginFolders::Install(inputstest::kSlowPlugin, folders.Program(), "slow.spi");
    inputs::SusiePluginHost host(recorder, testsupport::TestPluginCalls());
    patterns += host.LoadPlugins({false, folders.Program()});
    const PluginProbe slow(folders.Program() + "/slow.spi");
    std::vector<std::string> pictures;
    for (int i = 0; i < 8; ++i) {
        pictures.push_back(folders.Program() + "/p" + std::to_string(i) + ".tss");
        testsupport::WriteFile(pictures.back(), OnePixelFile());
    }
    std::atomic<int> decoded = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < 8; i += 4) {
                if (host.DecodeWithPlugins(pictures[static_cast<size_t>(i)]).bitmap) ++decoded;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(decoded.load(), 8);
    EXPECT_EQ(slow.GetPictureCalls(), 8);
    EXPECT_FALSE(slow.EverConcurrent());
    EXPECT_TRUE(recorder.Messages().empty());
}

// The helper keeps nothing of the program's open but its socket, and its standard streams lead
// nowhere: a plug-in cannot write into the program's output or read its files.
TEST(PluginHostCalls, TheHelperHoldsNothingOfTheProgramsButItsSocket) {
    const PluginFolders folders;
    const std::string secret = folders.Path("secret.txt");
    const int leaked = open(secret.c_str(), O_RDWR | O_CREAT, 0600);  // no O_CLOEXEC, on purpose
    ASSERT_GE(leaked, 0);
    const FaultyPlugin world(Calls());
    EXPECT_FALSE(world.host.DecodeWithPlugins(world.Write("fds.tsf", inputstest::FaultFile("GetPicture", "fds"))).bitmap);
    close(leaked);

    const auto descriptors = world.probe.Descriptors();
    ASSERT_FALSE(descriptors.empty());
    for (const auto& [fd, target] : descriptors) {
        if (fd <= 2) {
            EXPECT_EQ(target, "/dev/null") << fd;
        } else if (fd == 3) {
            EXPECT_EQ(target.rfind("socket:", 0), 0u) << target;
        } else {
            // What the plug-in opened itself: its own records.
            EXPECT_EQ(target.rfind(world.path + ".", 0), 0u) << fd << " " << target;
        }
    }
}

TEST(PluginHostCalls, AHelperThatCannotRunIsSaidOnceAndNoPluginLoads) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "a.spi");
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "b.spi");
    inputs::PluginCalls calls = testsupport::TestPluginCalls();
    calls.helper = folders.Path("missing/tessavo-plugin-host");
    MessageRecorder recorder;
    inputs::SusiePluginHost host(recorder, calls);
    std::string patterns;
    patterns += host.LoadPlugins({true, folders.Program()});
    EXPECT_EQ(host.Count(), 0);
    EXPECT_EQ(patterns, "");
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"Susieプラグインを実行するプログラムを起動できません\n" + calls.helper});
}

}  // namespace
