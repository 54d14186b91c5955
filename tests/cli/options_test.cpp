#include "cli/options.h"

#include <gtest/gtest.h>

namespace {

TEST(CliOptions, SizesInEveryFormTheirUsersWrite) {
    const struct {
        const char* text;
        int32_t size;
        int32_t unit;  // 0 Byte, 1 KB, 2 MB, 3 GB
    } cases[] = {
        {"300KB", 300, 1},   {"300kb", 300, 1},  {"300k", 300, 1},     {"300K", 300, 1},
        {"2m", 2, 2},        {"2MB", 2, 2},      {"1.5MB", 1536, 1},   {"1.5m", 1536, 1},
        {"0.5k", 512, 0},    {"1.3k", 1331, 0},  {"4GB", 4, 3},        {"4g", 4, 3},
        {"120000B", 120000, 0}, {"120000b", 120000, 0}, {"7", 7, 2},  // a plain number keeps the unit (MB here)
        {"3.5GB", 3584, 2},  {".5m", 512, 1},
    };
    for (const auto& c : cases) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        option.MaxSizeUnit = engine::kUnitMB;
        ASSERT_TRUE(cli::ParseSize(c.text, option)) << c.text;
        EXPECT_EQ(option.MaxSize, c.size) << c.text;
        EXPECT_EQ(option.MaxSizeUnit, c.unit) << c.text;
        EXPECT_LE(engine::TargetBytes(option.MaxSize, option.MaxSizeUnit), cli::kLargestTargetBytes) << c.text;
    }
}

// One limit in bytes for every unit, and nothing that is not a size.
TEST(CliOptions, SizesOverTheLimitOrMalformedAreRefused) {
    for (const char* text : {"5GB", "4097MB", "4194305KB", "4294967297B", "99999999GB", "9999999MB", "0", "0KB",
                             "0.0001B", "-3KB", "1..5MB", "1.MB", "KB", "", "12XB", "3 KB", "1e3KB", "１KB"}) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        EXPECT_FALSE(cli::ParseSize(text, option)) << text;
        EXPECT_EQ(option.MaxSize, engine::DefaultOptionSettings().MaxSize) << text;
    }
    engine::OptionSettings at_limit = engine::DefaultOptionSettings();
    EXPECT_TRUE(cli::ParseSize("4294967296B", at_limit));
    EXPECT_EQ(engine::TargetBytes(at_limit.MaxSize, at_limit.MaxSizeUnit), cli::kLargestTargetBytes);
}

TEST(CliOptions, InputsAndOutputs) {
    engine::OptionSettings option = engine::DefaultOptionSettings();
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> inputs;
        std::string output;
        bool overwrite;
    } cases[] = {
        {{"a.jpg", "b.jpg"}, {"a.jpg"}, "b.jpg", false},  // the one-input form
        {{"a.jpg", "b.png", "photos/", "-o", "out/"}, {"a.jpg", "b.png", "photos/"}, "out/", false},
        {{"--output=out", "a.jpg"}, {"a.jpg"}, "out", false},
        {{"--overwrite", "a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}, "", true},
        {{"-o", "out", "--", "-dash.jpg"}, {"-dash.jpg"}, "out", false},
    };
    for (const auto& c : cases) {
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments, option);
        ASSERT_TRUE(parsed.invocation) << parsed.error;
        EXPECT_EQ(parsed.invocation->inputs, c.inputs);
        EXPECT_EQ(parsed.invocation->output, c.output);
        EXPECT_EQ(parsed.invocation->overwrite, c.overwrite);
    }
    // An option without a value takes none, rather than ignoring one.
    for (const char* given : {"--grayscale=0", "--overwrite=no", "--json=1"}) {
        const cli::ParseResult parsed = cli::ParseArguments({given, "a.jpg", "b.jpg"}, option);
        EXPECT_FALSE(parsed.invocation) << given;
        EXPECT_NE(parsed.error.find("は値をとりません"), std::string::npos) << given;
    }
    // An empty argument (an unset shell variable) is neither an input nor an output (found by the
    // arguments fuzzer).
    for (const std::vector<std::string>& given : std::vector<std::vector<std::string>>{
             {"a.jpg", ""}, {"", "b.jpg"}, {"--overwrite", ""}, {"a.jpg", "", "-o", "out"}}) {
        const cli::ParseResult parsed = cli::ParseArguments(given, option);
        EXPECT_FALSE(parsed.invocation) << given.size();
        EXPECT_NE(parsed.error.find("空の引数"), std::string::npos) << parsed.error;
    }
    // The settings file's OverWrite is no command line's.
    option.OverWrite = 1;
    const cli::ParseResult one = cli::ParseArguments({"a.jpg"}, option);
    EXPECT_FALSE(one.invocation);
}

// --shrink turns shrinking on with the settings' quality, --shrink=Q with its own; a following
// argument is never taken for the quality.
TEST(CliOptions, ShrinkAndItsQuality) {
    const struct {
        std::vector<std::string> arguments;
        bool accepted;
        int32_t shrink;
        int32_t quality;
        std::vector<std::string> inputs;
    } cases[] = {
        {{"a.jpg", "b.jpg"}, true, 0, 60, {"a.jpg"}},
        {{"--shrink", "a.jpg", "b.jpg"}, true, 1, 60, {"a.jpg"}},
        {{"--shrink=90", "a.jpg", "b.jpg"}, true, 1, 90, {"a.jpg"}},
        {{"--shrink=1", "a.jpg", "b.jpg"}, true, 1, 1, {"a.jpg"}},
        {{"--shrink", "80", "b.jpg"}, true, 1, 60, {"80"}},
        {{"--shrink=0", "a.jpg", "b.jpg"}, false, 0, 0, {}},
        {{"--shrink=101", "a.jpg", "b.jpg"}, false, 0, 0, {}},
        {{"--shrink=", "a.jpg", "b.jpg"}, false, 0, 0, {}},
        {{"--shrink=high", "a.jpg", "b.jpg"}, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        engine::OptionSettings option = engine::DefaultOptionSettings();
        option.ShrinkQuality = 60;
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments, option);
        ASSERT_EQ(parsed.invocation.has_value(), c.accepted) << c.arguments[0] << " " << parsed.error;
        if (!c.accepted) {
            EXPECT_NE(parsed.error.find("--shrink"), std::string::npos) << parsed.error;
            continue;
        }
        EXPECT_EQ(option.ShrinkToFit, c.shrink) << c.arguments[0];
        EXPECT_EQ(option.ShrinkQuality, c.quality) << c.arguments[0];
        EXPECT_EQ(parsed.invocation->inputs, c.inputs) << c.arguments[0];
    }
}

}  // namespace
