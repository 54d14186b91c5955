/*
 * Checks cli::ParseSize, which turns a size text into a TargetSize of number and unit, and
 * cli::ParseArguments, which turns an argument list into a ParseResult holding either an
 * invocation or an error text. Accepted sizes are also converted with engine::TargetBytes and held
 * against cli::kLargestTargetBytes. Accepted invocations are checked field by field, or through
 * settings.ApplyTo onto an engine::OptionSettings that starts from DefaultOptionSettings. Refused
 * command lines are checked by a fragment of the error text, often the option's name and sometimes
 * a Japanese phrase.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace {

using cli::TargetSize;

// A fraction is never stored: it is carried into the next smaller unit as a whole number, so
// "1.5MB" is 1.5 × 1024 = 1536 KB, "0.5k" is 512 bytes, "1.3k" is 1331 bytes (1331.2 cut to a
// whole byte) and "3.5GB" is 3584 MB.
TEST(CliOptions, SizesInEveryFormTheirUsersWrite) {
    const struct {
        const char* text;
        int32_t size;
        int32_t unit;  // 0 Byte, 1 KB, 2 MB, 3 GB
    } cases[] = {
        {"300KB", 300, 1},   {"300kb", 300, 1},  {"300k", 300, 1},     {"300K", 300, 1},
        {"2m", 2, 2},        {"2MB", 2, 2},      {"1.5MB", 1536, 1},   {"1.5m", 1536, 1},
        {"0.5k", 512, 0},    {"1.3k", 1331, 0},  {"4GB", 4, 3},        {"4g", 4, 3},
        {"120000B", 120000, 0}, {"120000b", 120000, 0}, {"300000B", 300000, 0},
        {"7", 7, 1},  // a plain number is in KB, as in a fresh settings file
        {"1.5", 1536, 0}, {"3.5GB", 3584, 2},  {".5m", 512, 1},
    };
    for (const auto& c : cases) {
        const std::optional<TargetSize> size = cli::ParseSize(c.text);
        ASSERT_TRUE(size) << c.text;
        EXPECT_EQ(*size, (TargetSize{c.size, c.unit})) << c.text;
        // Whatever the unit, an accepted size never comes to more bytes than the one limit.
        EXPECT_LE(engine::TargetBytes(size->max_size, size->unit), cli::kLargestTargetBytes) << c.text;
    }
}

// One limit in bytes for every unit, and nothing that is not a size; numbers whose product with
// their unit wraps round 64 bits to a small size are refused too.
TEST(CliOptions, SizesOverTheLimitOrMalformedAreRefused) {
    // The limit is 4294967296 bytes, so 4097MB, 4194305KB and a plain 4194305 (read as KB) are
    // each just over it. Some numbers wrap when multiplied by their unit: 17179869185GB × 2^30
    // wraps round 2^64 to 2^30 bytes, and 18014398509481985KB × 1024 wraps to 1024 bytes. The
    // parser must refuse these rather than take the small wrapped result; a full-width digit and a
    // space before the unit are refused as well.
    for (const char* text : {"5GB", "4097MB", "4194305KB", "4294967297B", "99999999GB", "9999999MB", "0", "0KB",
                             "0.0001B", "-3KB", "1..5MB", "1.MB", "KB", "", "12XB", "3 KB", "1e3KB", "１KB",
                             "17179869185GB", "17179869184GB", "18014398509481985KB", "4194305"}) {
        EXPECT_FALSE(cli::ParseSize(text)) << text;
    }
    // The limit itself is accepted, so the bound is inclusive.
    const std::optional<TargetSize> at_limit = cli::ParseSize("4294967296B");
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(engine::TargetBytes(at_limit->max_size, at_limit->unit), cli::kLargestTargetBytes);
}

// With no -o, two positional arguments are read as one input and its output. With --overwrite,
// every positional argument is an input and the output stays empty. After "--", names that begin
// with a dash are inputs. Of --overwrite and --no-overwrite, the later one counts.
TEST(CliOptions, InputsAndOutputs) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> inputs;
        std::string output;
        bool overwrite;
    } cases[] = {
        {{"a.jpg", "b.jpg"}, {"a.jpg"}, "b.jpg", false},  // the one-input form
        {{"a.jpg", "b.png", "photos/", "-o", "out/"}, {"a.jpg", "b.png", "photos/"}, "out/", false},
        {{"--output=out", "a.jpg"}, {"a.jpg"}, "out", false},
        {{"-oout", "a.jpg"}, {"a.jpg"}, "out", false},
        {{"--overwrite", "a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}, "", true},
        {{"-o", "out", "--", "-dash.jpg", "--exif"}, {"-dash.jpg", "--exif"}, "out", false},
        {{"--overwrite", "--no-overwrite", "a.jpg", "b.jpg"}, {"a.jpg"}, "b.jpg", false},
    };
    for (const auto& c : cases) {
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments);
        ASSERT_TRUE(parsed.invocation) << parsed.error;
        EXPECT_EQ(parsed.invocation->inputs, c.inputs) << c.arguments[0];
        EXPECT_EQ(parsed.invocation->output, c.output) << c.arguments[0];
        EXPECT_EQ(parsed.invocation->overwrite, c.overwrite) << c.arguments[0];
    }
    // A switch takes no value, rather than reading one as on or off or ignoring it.
    for (const char* given : {"--grayscale=0", "--overwrite=no", "--json=1", "--no-exif=1"}) {
        // Two names follow each switch, so the refusal comes from the "=value" alone and not from
        // a missing output.
        const cli::ParseResult parsed = cli::ParseArguments({given, "a.jpg", "b.jpg"});
        EXPECT_FALSE(parsed.invocation) << given;
        EXPECT_NE(parsed.error.find("は値をとりません"), std::string::npos) << given;
    }
    // An empty argument (an unset shell variable) is neither an input nor an output (found by the
    // arguments fuzzer).
    for (const std::vector<std::string>& given : std::vector<std::vector<std::string>>{
             {"a.jpg", ""}, {"", "b.jpg"}, {"--overwrite", ""}, {"a.jpg", "", "-o", "out"}}) {
        // The empty argument is refused wherever it stands: as the output, as the first input,
        // after --overwrite, or among the inputs before -o.
        const cli::ParseResult parsed = cli::ParseArguments(given);
        EXPECT_FALSE(parsed.invocation) << given.size();
        EXPECT_NE(parsed.error.find("空の引数"), std::string::npos) << parsed.error;
    }
    // A single input with no output must point to --overwrite. Three positional arguments with no
    // -o must point to -o. A job count of 0 and an unknown mode are refused by name.
    const struct {
        std::vector<std::string> arguments;
        const char* error_part;
    } refused[] = {
        {{"--bogus", "a.jpg", "b.jpg"}, "不明なオプションです: --bogus"},
        {{"-x", "a.jpg", "b.jpg"}, "不明なオプションです: -x"},
        {{"a.jpg", "-o"}, "--output には値を指定してください"},
        {{"a.jpg"}, "--overwrite"},
        {{"a.jpg", "b.jpg", "c.jpg"}, "-o"},
        {{"-j", "0", "a.jpg", "b.jpg"}, "--jobs"},
        {{"--mode", "fast", "a.jpg", "b.jpg"}, "--mode"},
    };
    for (const auto& c : refused) {
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments);
        EXPECT_FALSE(parsed.invocation) << c.error_part;
        EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << parsed.error;
    }
}

// The habits of command lines: values attached to short options, short switches bundled, every
// switch and its --no- form (the later counts), and the settings file only when asked for.
TEST(CliOptions, HabitsOfCommandLines) {
    // "-s300k" and "-j2" carry their values attached, and "-qpf" bundles three switches: quiet,
    // preserve_times and force.
    const cli::ParseResult bundled = cli::ParseArguments({"-s300k", "-qpf", "-j2", "a.jpg", "b.jpg"});
    ASSERT_TRUE(bundled.invocation) << bundled.error;
    EXPECT_EQ(bundled.invocation->settings.size, (TargetSize{300, engine::kUnitKB}));
    EXPECT_TRUE(bundled.invocation->quiet);
    EXPECT_TRUE(bundled.invocation->preserve_times);
    EXPECT_TRUE(bundled.invocation->force);
    EXPECT_EQ(bundled.invocation->jobs, 2);
    // settings_file stays unset because no --settings was given.
    EXPECT_FALSE(bundled.invocation->settings_file);

    // Each of these settings is three-valued: nullopt when neither the switch nor its --no- form
    // appears, otherwise whichever of the two came last.
    const struct {
        std::vector<std::string> switches;
        std::optional<bool> exif;
        std::optional<bool> grayscale;
        std::optional<bool> subfolders;
    } cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt},
        {{"--exif", "--grayscale", "--subfolders"}, true, true, true},
        {{"--exif", "--no-exif"}, false, std::nullopt, std::nullopt},
        {{"--no-exif", "--exif", "--no-grayscale", "--no-subfolders"}, true, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), {"a.jpg", "b.jpg"});
        const cli::ParseResult parsed = cli::ParseArguments(arguments);
        ASSERT_TRUE(parsed.invocation) << parsed.error;
        EXPECT_EQ(parsed.invocation->settings.exif, c.exif) << arguments.size();
        EXPECT_EQ(parsed.invocation->settings.grayscale, c.grayscale) << arguments.size();
        EXPECT_EQ(parsed.invocation->settings.subfolders, c.subfolders) << arguments.size();
    }

    // A bare --settings gives an empty path, and a following "a.jpg" stays an input. A following
    // "conf/My.INI" is taken as the file, with its case kept.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> settings_file;
        std::vector<std::string> inputs;
    } settings[] = {
        {{"a.jpg", "b.jpg"}, std::nullopt, {"a.jpg"}},
        {{"--settings", "a.jpg", "b.jpg"}, "", {"a.jpg"}},  // the desktop program's file
        {{"--settings=my.ini", "a.jpg", "b.jpg"}, "my.ini", {"a.jpg"}},
        {{"--settings", "conf/My.INI", "a.jpg", "b.jpg"}, "conf/My.INI", {"a.jpg"}},
    };
    for (const auto& c : settings) {
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments);
        ASSERT_TRUE(parsed.invocation) << parsed.error;
        EXPECT_EQ(parsed.invocation->settings_file, c.settings_file) << c.arguments[1];
        EXPECT_EQ(parsed.invocation->inputs, c.inputs) << c.arguments[1];
    }
}

// --shrink turns shrinking on with the settings' quality, --shrink=Q with its own, --no-shrink off;
// a following argument is never taken for the quality. --lowest-quality likewise.
TEST(CliOptions, ShrinkAndLowestQuality) {
    // A bare --shrink leaves the quality unset, and the next argument "80" becomes the input while
    // "b.jpg" becomes the output. Qualities 0 and 101 are refused, so the range is 1 to 100. A
    // later --no-shrink turns shrinking off but keeps the quality 70 given earlier.
    const struct {
        std::vector<std::string> arguments;
        bool accepted;
        std::optional<bool> shrink;
        std::optional<int32_t> quality;
        std::vector<std::string> inputs;
    } cases[] = {
        {{"a.jpg", "b.jpg"}, true, std::nullopt, std::nullopt, {"a.jpg"}},
        {{"--shrink", "a.jpg", "b.jpg"}, true, true, std::nullopt, {"a.jpg"}},
        {{"--shrink=90", "a.jpg", "b.jpg"}, true, true, 90, {"a.jpg"}},
        {{"--shrink=1", "a.jpg", "b.jpg"}, true, true, 1, {"a.jpg"}},
        {{"--shrink", "80", "b.jpg"}, true, true, std::nullopt, {"80"}},
        {{"--shrink=70", "--no-shrink", "a.jpg", "b.jpg"}, true, false, 70, {"a.jpg"}},
        {{"--no-shrink", "--shrink", "a.jpg", "b.jpg"}, true, true, std::nullopt, {"a.jpg"}},
        {{"--shrink=0", "a.jpg", "b.jpg"}, false, std::nullopt, std::nullopt, {}},
        {{"--shrink=101", "a.jpg", "b.jpg"}, false, std::nullopt, std::nullopt, {}},
        {{"--shrink=", "a.jpg", "b.jpg"}, false, std::nullopt, std::nullopt, {}},
        {{"--shrink=high", "a.jpg", "b.jpg"}, false, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments);
        ASSERT_EQ(parsed.invocation.has_value(), c.accepted) << c.arguments[0] << " " << parsed.error;
        if (!c.accepted) {
            EXPECT_NE(parsed.error.find("--shrink"), std::string::npos) << parsed.error;
            continue;
        }
        EXPECT_EQ(parsed.invocation->settings.shrink, c.shrink) << c.arguments[0];
        EXPECT_EQ(parsed.invocation->settings.shrink_quality, c.quality) << c.arguments[0];
        EXPECT_EQ(parsed.invocation->inputs, c.inputs) << c.arguments[0];
    }

    // ShrinkQuality is set to 60 first so the test can show that a bare --shrink keeps the
    // settings' quality rather than writing its own.
    engine::OptionSettings option = engine::DefaultOptionSettings();
    option.ShrinkQuality = 60;
    // Unlike --shrink, --lowest-quality takes the following "30" as its value here, and a.jpg and
    // b.jpg remain input and output.
    cli::ParseArguments({"--shrink", "--lowest-quality", "30", "a.jpg", "b.jpg"}).invocation->settings.ApplyTo(option);
    EXPECT_EQ(option.ShrinkToFit, 1);
    EXPECT_EQ(option.ShrinkQuality, 60);
    EXPECT_EQ(option.EnableLowestQuality, 1);
    EXPECT_EQ(option.LowestQuality, 30);
    // The same option object is reused, so the 0 proves that a later --no-lowest-quality writes
    // the flag off over the earlier 1.
    cli::ParseArguments({"--lowest-quality=40", "--no-lowest-quality", "a.jpg", "b.jpg"}).invocation->settings.ApplyTo(option);
    EXPECT_EQ(option.EnableLowestQuality, 0);
}

// --total-size makes the target the budget of all outputs; --size beside it is each one's own, and
// --no-total-size turns a settings file's budget off.
TEST(CliOptions, TotalSize) {
    // With --total-size, MaxSize in the option becomes the budget, 25 MB = 26214400 bytes. The -s
    // value is kept apart as the per-file size, 2 MB = 2097152 bytes.
    engine::OptionSettings option = engine::DefaultOptionSettings();
    const auto budget = cli::ParseArguments({"--total-size", "25MB", "-s", "2MB", "a.jpg", "-o", "out"});
    ASSERT_TRUE(budget.invocation) << budget.error;
    budget.invocation->settings.ApplyTo(option);
    EXPECT_TRUE(option.TotalSizeTarget);
    EXPECT_EQ(engine::TargetBytes(option.MaxSize, option.MaxSizeUnit), 25u << 20);
    EXPECT_EQ(budget.invocation->settings.PerFileBytes(), 2u << 20);

    // The option still holds the budget from the run before, so TotalSizeTarget turning false
    // shows that ApplyTo clears it. PerFileBytes is 0 here because no -s was given.
    const auto off = cli::ParseArguments({"--total-size", "25MB", "--no-total-size", "a.jpg", "-o", "out"});
    ASSERT_TRUE(off.invocation) << off.error;
    off.invocation->settings.ApplyTo(option);
    EXPECT_FALSE(option.TotalSizeTarget);
    EXPECT_EQ(off.invocation->settings.PerFileBytes(), 0u);

    // The total size goes through the same size rules: zero, over the limit, not a number and
    // empty are all refused.
    for (const char* wrong : {"0", "5GB", "lots", ""}) {
        const auto refused = cli::ParseArguments({"--total-size", wrong, "a.jpg", "-o", "out"});
        EXPECT_FALSE(refused.invocation) << wrong;
    }
}

}  // namespace

namespace {

// The options of a worker that schedulers drive: each as it is read, or refused with its name.
TEST(CliOptions, WorkerOptions) {
    // A shard is index/count with 1 ≤ index ≤ count. A count that does not fit, such as
    // 99999999999, is refused along with a missing, negative or extra part.
    const struct {
        std::vector<std::string> arguments;
        const char* error_part;  // "" when accepted
        std::optional<cli::ShardChoice> shard;
    } cases[] = {
        {{"--shard", "1/1", "a.jpg", "-o", "out"}, "", cli::ShardChoice{1, 1}},
        {{"--shard=3/8", "a.jpg", "-o", "out"}, "", cli::ShardChoice{3, 8}},
        {{"--shard", "8/8", "a.jpg", "-o", "out"}, "", cli::ShardChoice{8, 8}},
        {{"--shard", "0/8", "a.jpg", "-o", "out"}, "--shard", std::nullopt},
        {{"--shard", "9/8", "a.jpg", "-o", "out"}, "--shard", std::nullopt},
        {{"--shard", "1/", "a.jpg", "-o", "out"}, "--shard", std::nullopt},
        {{"--shard", "-1/2", "a.jpg", "-o", "out"}, "--shard", std::nullopt},
        {{"--shard", "1/2/3", "a.jpg", "-o", "out"}, "--shard", std::nullopt},
        {{"--shard", "1/99999999999", "a.jpg", "-o", "out"}, "--shard", std::nullopt},
        {{"--files-from", "list", "-o", "out"}, "", std::nullopt},
        {{"--files-from", "-", "-0", "--overwrite"}, "", std::nullopt},
        {{"--files-from", "list", "a.jpg", "b.jpg"}, "-o", std::nullopt},
        {{"--files-from=", "-o", "out"}, "--files-from", std::nullopt},
        {{"--null", "a.jpg", "-o", "out"}, "--files-from", std::nullopt},
        {{"--json-lines=1", "a.jpg", "-o", "out"}, "値をとりません", std::nullopt},
        {{"--json", "--json-lines", "a.jpg", "-o", "out"}, "--json-lines", std::nullopt},
        {{"--json", "--json-lines", "--no-json", "a.jpg", "-o", "out"}, "", std::nullopt},
        {{"--skip-existing", "--no-skip-existing", "a.jpg", "-o", "out"}, "", std::nullopt},
    };
    // Cases with an empty error_part expect acceptance and the shard given. The others expect
    // refusal with that fragment in the error.
    for (const auto& c : cases) {
        const cli::ParseResult parsed = cli::ParseArguments(c.arguments);
        // Every case has at least two arguments, so [1] is always in range.
        const std::string line = c.arguments.front() + " " + c.arguments[1];
        if (*c.error_part == '\0') {
            ASSERT_TRUE(parsed.invocation) << line << ": " << parsed.error;
            EXPECT_EQ(parsed.invocation->shard, c.shard) << line;
        } else {
            EXPECT_FALSE(parsed.invocation) << line;
            EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << line << ": " << parsed.error;
        }
    }
    // Positional inputs are still accepted beside --files-from, and "-0" is the short form that
    // sets null_separated.
    const cli::ParseResult list = cli::ParseArguments({"--files-from", "-", "-0", "--skip-existing", "--json-lines", "x.jpg", "-o", "out"});
    ASSERT_TRUE(list.invocation) << list.error;
    EXPECT_EQ(list.invocation->files_from, "-");
    EXPECT_TRUE(list.invocation->null_separated);
    EXPECT_TRUE(list.invocation->skip_existing);
    EXPECT_TRUE(list.invocation->json_lines);
    EXPECT_EQ(list.invocation->inputs, std::vector<std::string>{"x.jpg"});
    // "-" serves as both the one input and the output: the single-input form with standard input
    // and standard output.
    const cli::ParseResult stream = cli::ParseArguments({"-s", "10KB", "-", "-"});
    ASSERT_TRUE(stream.invocation) << stream.error;
    EXPECT_EQ(stream.invocation->inputs, std::vector<std::string>{"-"});
    EXPECT_EQ(stream.invocation->output, "-");
}

}  // namespace
