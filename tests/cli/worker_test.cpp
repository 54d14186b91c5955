// tessavo-cli driven by scripts and schedulers: inputs from lists and standard input, a picture to
// standard output, a JSON line per picture, shards of one run on several machines, and a run that
// resumes where it was cut off. The real program on files the tests write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "tests/cli/run_cli.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::Result;
using clitest::RunCli;
using testsupport::TempDir;

std::string Bytes(uint64_t size) { return std::to_string(size) + "B"; }

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every file below `root`, by its path below it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        files[std::filesystem::relative(entry.path(), root).string()] = Text(testsupport::ReadFile(entry.path()));
    }
    return files;
}

// The objects of --json-lines; a line that is no JSON object fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        objects.push_back(object);
    }
    return objects;
}

bool AnyFileNamedDash(const std::string& root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename() == "-") return true;
    }
    return false;
}

class Worker : public ::testing::Test {
protected:
    Worker() {
        photo_ = testsupport::EncodeJpeg(testsupport::PhotoLike(200, 150, 6), {.quality = 95});
        small_ = testsupport::EncodeJpeg(testsupport::PhotoLike(24, 16, 2), {.quality = 50});
        target_ = photo_.size() / 2;
    }
    // A tree of pictures: src/ with a subfolder, and a/x.jpg and b/x.jpg, two pictures whose
    // outputs land in one place.
    void MakeTree(const std::string& root) const {
        for (const char* folder : {"src", "src/sub", "a", "b"}) ASSERT_EQ(mkdir((root + "/" + folder).c_str(), 0755), 0);
        uint32_t seed = 10;
        for (const char* name : {"src/p0.jpg", "src/p1.jpg", "src/p2.jpg", "src/p3.jpg", "src/p4.jpg", "src/p5.jpg",
                                 "src/sub/q0.jpg", "src/sub/q1.jpg", "src/sub/q2.jpg", "a/x.jpg", "b/x.jpg"}) {
            testsupport::WriteFile(root + "/" + name,
                                   testsupport::EncodeJpeg(testsupport::PhotoLike(200, 150, seed++), {.quality = 95}));
        }
        testsupport::WriteFile(root + "/src/tiny.jpg", small_);
    }

    TempDir dir_;
    std::vector<uint8_t> photo_;
    std::vector<uint8_t> small_;  // under every target here
    uint64_t target_ = 0;
};

TEST_F(Worker, CommandLinesWithListsAndStreams) {
    const std::string target = Bytes(target_);
    const struct {
        const char* what;
        std::map<std::string, std::string> lists;  // files written first
        std::vector<std::string> arguments;
        std::optional<std::string> standard_input;
        int status;
        const char* err_part;  // expected in standard error ("" for none)
        std::vector<std::string> outputs;  // exactly the files of out/
    } cases[] = {
        {"a list, a name a line", {{"list.txt", "photo.jpg\nsmall.jpg\n"}}, {"-s", target, "--files-from", "list.txt", "-o", "out"},
         {}, 0, "", {"photo.jpg", "small.jpg"}},
        {"one name in a list still goes into a folder", {{"list.txt", "photo.jpg"}}, {"-s", target, "--files-from", "list.txt", "-o", "out"},
         {}, 0, "", {"photo.jpg"}},
        {"a NUL-separated list on standard input, a name with a line break", {},
         {"-s", target, "--files-from", "-", "-0", "-o", "out"}, std::string("line\nbreak.jpg\0photo.jpg\0", 25), 0, "",
         {"line\nbreak.jpg", "photo.jpg"}},
        {"names on the command line and in a list", {{"list.txt", "small.jpg\n"}},
         {"-s", target, "photo.jpg", "--files-from", "list.txt", "-o", "out"}, {}, 0, "", {"photo.jpg", "small.jpg"}},
        {"an empty list is nothing to do", {{"list.txt", ""}}, {"-s", target, "--files-from", "list.txt", "-o", "out"}, {}, 0, "", {}},
        {"the same name twice: one output, the second skipped", {{"list.txt", "photo.jpg\n./photo.jpg\n"}},
         {"-s", target, "--files-from", "list.txt", "-o", "out"}, {}, 1, "同じ名前のファイルが既にあるため処理をスキップします", {"photo.jpg"}},
        {"a list whose output lands on its input", {{"list.txt", "photo.jpg\n"}}, {"-s", target, "--files-from", "list.txt", "-o", "."},
         {}, 2, "出力先が入力のファイルと同じになります", {}},
        {"a NUL in a list of lines", {}, {"-s", target, "--files-from", "-", "-o", "out"}, std::string("photo.jpg\0", 10), 2, "-0", {}},
        {"a list that is not there", {}, {"-s", target, "--files-from", "nothing.txt", "-o", "out"}, {}, 2, "入力の一覧を読み込めません", {}},
        {"a list without an output folder", {{"list.txt", "photo.jpg\n"}}, {"-s", target, "--files-from", "list.txt"}, {}, 2, "--files-from", {}},
        {"-0 without a list", {}, {"-s", target, "-0", "photo.jpg", "-o", "out"}, {}, 2, "-0", {}},
        {"a shard numbered from 0", {}, {"-s", target, "--shard", "0/2", "photo.jpg", "-o", "out"}, {}, 2, "--shard", {}},
        {"a shard past the count", {}, {"-s", target, "--shard", "3/2", "photo.jpg", "-o", "out"}, {}, 2, "--shard", {}},
        {"no shards at all", {}, {"-s", target, "--shard", "1/0", "photo.jpg", "-o", "out"}, {}, 2, "--shard", {}},
        {"a shard that is no number", {}, {"-s", target, "--shard", "half", "photo.jpg", "-o", "out"}, {}, 2, "--shard", {}},
        {"both JSON forms", {}, {"-s", target, "--json", "--json-lines", "photo.jpg", "-o", "out"}, {}, 2, "--json-lines", {}},
        {"standard input that is no JPEG", {}, {"-s", target, "-", "out/x.jpg"}, std::string("GIF89a and so on"), 1,
         "標準入力の内容はJpegではありません", {}},
        {"an empty standard input", {}, {"-s", target, "-", "-"}, std::string(), 1, "標準入力の内容はJpegではありません", {}},
        {"standard input into a folder", {}, {"-s", target, "-", "out/"}, {}, 2, "標準入力", {}},
        {"two pictures to standard output", {}, {"-s", target, "photo.jpg", "small.jpg", "-o", "-"}, {}, 2, "標準出力", {}},
        {"a folder to standard output", {}, {"-s", target, "pictures", "-"}, {}, 2, "標準出力", {}},
        {"JSON beside a picture on standard output", {}, {"-s", target, "--json", "photo.jpg", "-"}, {}, 2, "--json", {}},
        {"standard input named in a list", {{"list.txt", "-\n"}}, {"-s", target, "--files-from", "list.txt", "-o", "out"}, {}, 2,
         "標準入力", {}},
        {"standard input besides other inputs", {}, {"-s", target, "-", "photo.jpg", "-o", "out"}, {}, 2, "標準入力", {}},
        {"standard input in place", {}, {"-s", target, "--overwrite", "-"}, {}, 2, "標準入力", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        testsupport::WriteFile(scratch / "photo.jpg", photo_);
        testsupport::WriteFile(scratch / "small.jpg", small_);
        testsupport::WriteFile(scratch / "line\nbreak.jpg", photo_);
        ASSERT_EQ(mkdir((scratch / "pictures").c_str(), 0755), 0);
        for (const auto& [name, text] : c.lists) testsupport::WriteText(scratch / name, text);
        const Result result = RunCli(scratch.Path(), c.arguments, false, nullptr, c.standard_input);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
        std::vector<std::string> outputs;
        for (const auto& [name, bytes] : Tree(scratch / "out")) outputs.push_back(name);
        EXPECT_EQ(outputs, c.outputs);
        for (const auto& [name, bytes] : Tree(scratch / "out")) EXPECT_LT(bytes.size(), target_) << name;
        // The inputs are as they were, and "-" never became a file.
        EXPECT_EQ(testsupport::ReadFile(scratch / "photo.jpg"), photo_);
        EXPECT_EQ(testsupport::ReadFile(scratch / "line\nbreak.jpg"), photo_);
        EXPECT_FALSE(AnyFileNamedDash(scratch.Path()));
    }
}

// Standard input and output give the bytes that files give, and standard output holds the
// picture alone; the temporary files that stood for them are gone.
TEST_F(Worker, StreamsCarryTheBytesFilesWould) {
    testsupport::WriteFile(dir_ / "photo.jpg", photo_);
    ASSERT_EQ(mkdir((dir_ / "tmp").c_str(), 0700), 0);
    const std::string photo = Text(photo_);
    for (const uint64_t target : {target_, photo_.size() + 100}) {
        SCOPED_TRACE(target);
        const Result reference = RunCli(dir_.Path(), {"-s", Bytes(target), "-f", "photo.jpg", "reference.jpg"});
        ASSERT_EQ(reference.status, 0) << reference.err;
        const std::string expected = Text(testsupport::ReadFile(dir_ / "reference.jpg"));

        const Result both = RunCli(dir_.Path(), {"-s", Bytes(target), "-", "-"}, false, nullptr, photo);
        EXPECT_EQ(both.status, 0) << both.err;
        EXPECT_TRUE(both.out == expected) << both.out.size() << " bytes, not " << expected.size();
        const Result to_output = RunCli(dir_.Path(), {"-s", Bytes(target), "photo.jpg", "-"});
        EXPECT_EQ(to_output.status, 0) << to_output.err;
        EXPECT_TRUE(to_output.out == expected);
        const Result from_input = RunCli(dir_.Path(), {"--json", "-s", Bytes(target), "-f", "-", "got.jpg"}, false, nullptr, photo);
        EXPECT_EQ(from_input.status, 0) << from_input.err;
        EXPECT_EQ(Text(testsupport::ReadFile(dir_ / "got.jpg")), expected);
        // The picture is said to come from "-", never from where it waited meanwhile.
        const nlohmann::json summary = nlohmann::json::parse(from_input.out);
        EXPECT_EQ(summary.at(0).at("source"), "-");
        EXPECT_EQ(from_input.out.find("tessavo-stream"), std::string::npos) << from_input.out;
    }
    // Through a shell's pipes, as a script runs it: nothing is left in the temporary folder.
    const Result piped = clitest::RunShell(
        dir_.Path(), "TMPDIR=\"$PWD/tmp\" \"$TESSAVO_CLI\" -s " + Bytes(target_) + " - - < photo.jpg > piped.jpg");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_LT(testsupport::FileSize(dir_ / "piped.jpg"), target_);
    EXPECT_TRUE(testsupport::ListFolder(dir_ / "tmp").empty());
    // A picture no quality brings under the target: nothing on standard output, and why on standard error.
    const Result unreachable = RunCli(dir_.Path(), {"-s", "10B", "-", "-"}, false, nullptr, photo);
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_TRUE(unreachable.out.empty());
    EXPECT_NE(unreachable.err.find("最大圧縮率でも目的サイズ以下にできません"), std::string::npos) << unreachable.err;
}

// --json-lines writes, for each input, the object that --json's array would hold, each on a line
// of its own, and nothing else.
TEST_F(Worker, JsonLinesAreTheSummarysObjectsALineEach) {
    std::map<std::string, std::string> written[2];
    std::vector<nlohmann::json> objects[2];
    const char* form[2] = {"--json-lines", "--json"};
    for (int i = 0; i < 2; ++i) {
        TempDir scratch;
        testsupport::WriteFile(scratch / "photo.jpg", photo_);
        testsupport::WriteFile(scratch / "small.jpg", small_);
        testsupport::WriteText(scratch / "note.jpg", "no picture");
        testsupport::WriteText(scratch / "scan.png", "no plug-in reads this");
        const Result result =
            RunCli(scratch.Path(), {form[i], "-s", Bytes(target_), "photo.jpg", "note.jpg", "scan.png", "small.jpg", "-o", "out"});
        EXPECT_EQ(result.status, 1) << result.err;
        if (i == 0) {
            objects[i] = JsonLines(result.out);
        } else {
            for (const nlohmann::json& object : nlohmann::json::parse(result.out)) objects[i].push_back(object);
        }
        written[i] = Tree(scratch / "out");
    }
    EXPECT_EQ(objects[0], objects[1]);
    EXPECT_EQ(written[0], written[1]);
    ASSERT_EQ(objects[0].size(), 4u);
    std::set<std::string> sources;
    for (const nlohmann::json& object : objects[0]) {
        for (const char* key : {"source", "destination", "status", "reason", "quality", "size", "target"}) {
            EXPECT_TRUE(object.contains(key)) << key;
        }
        EXPECT_EQ(object.at("target"), target_);
        sources.insert(object.at("source").get<std::string>());
    }
    EXPECT_EQ(sources, (std::set<std::string>{"photo.jpg", "note.jpg", "scan.png", "small.jpg"}));
}

// N machines that share one command and each take their shard write, together, exactly what one
// run writes, and no input is done by two of them; two inputs with one output place stay together.
TEST_F(Worker, ShardsTogetherAreOneRun) {
    MakeTree(dir_.Path());
    const std::vector<std::string> common{"--json-lines", "-s", Bytes(target_), "--subfolders", "src", "a", "b"};
    std::vector<std::string> whole_arguments = common;
    for (const char* more : {"-o", "whole"}) whole_arguments.push_back(more);
    const Result whole = RunCli(dir_.Path(), whole_arguments);
    ASSERT_EQ(whole.status, 1) << whole.err;  // b/x.jpg finds a/x.jpg's output in its place
    std::multiset<std::string> whole_lines;
    // The words name the output folder; the facts are compared.
    for (nlohmann::json object : JsonLines(whole.out)) {
        if (object.at("destination").is_string()) object["destination"] = object.at("destination").get<std::string>().substr(5);
        object.erase("message");
        whole_lines.insert(object.dump());
    }
    ASSERT_EQ(whole_lines.size(), 12u);

    for (const int count : {2, 3, 5}) {
        SCOPED_TRACE(count);
        const std::string parts = "parts" + std::to_string(count);
        std::multiset<std::string> lines;
        for (int index = 1; index <= count; ++index) {
            std::vector<std::string> arguments = common;
            for (const std::string& more : {std::string("--shard"), std::to_string(index) + "/" + std::to_string(count),
                                            std::string("-o"), parts}) {
                arguments.push_back(more);
            }
            const Result shard = RunCli(dir_.Path(), arguments);
            EXPECT_LE(shard.status, 1) << shard.err;
            for (nlohmann::json object : JsonLines(shard.out)) {
                if (object.at("destination").is_string()) {
                    object["destination"] = object.at("destination").get<std::string>().substr(parts.size());
                }
                object.erase("message");
                lines.insert(object.dump());
            }
        }
        // Each input once, ending as in the whole run, and the same files, byte for byte.
        EXPECT_EQ(lines, whole_lines);
        EXPECT_EQ(Tree(dir_ / parts), Tree(dir_ / "whole"));
    }
}

// An output already there is kept and counted as done with --skip-existing only when it is a JPEG
// file under the target; one over it is replaced only with --force, as without.
TEST_F(Worker, SkipExistingKeepsFinishedOutputsOnly) {
    const std::vector<uint8_t> big = testsupport::EncodeJpeg(testsupport::PhotoLike(300, 200, 3), {.quality = 98});
    ASSERT_GT(big.size(), target_);
    const struct {
        const char* what;
        std::vector<uint8_t> there;  // at out/photo.jpg before the run
        std::vector<std::string> options;
        int status;
        const char* reason;
        bool kept;
    } cases[] = {
        {"a JPEG under the target", small_, {"--skip-existing"}, 0, "kept_existing", true},
        {"a JPEG over the target", big, {"--skip-existing"}, 1, "existing_output", true},
        {"a JPEG over the target, with --force", big, {"--skip-existing", "-f"}, 0, "fits", false},
        {"a small file that is no JPEG", {'n', 'o', 't', 'e'}, {"--skip-existing"}, 1, "existing_output", true},
        {"a JPEG under the target, without --skip-existing", small_, {}, 1, "existing_output", true},
        {"a JPEG under the target, without --skip-existing, with --force", small_, {"-f"}, 0, "fits", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        testsupport::WriteFile(scratch / "photo.jpg", photo_);
        ASSERT_EQ(mkdir((scratch / "out").c_str(), 0755), 0);
        testsupport::WriteFile(scratch / "out/photo.jpg", c.there);
        std::vector<std::string> arguments{"--json-lines", "-s", Bytes(target_), "photo.jpg", "-o", "out"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result result = RunCli(scratch.Path(), arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::vector<nlohmann::json> objects = JsonLines(result.out);
        ASSERT_EQ(objects.size(), 1u) << result.out;
        EXPECT_EQ(objects[0].at("reason"), c.reason);
        const std::vector<uint8_t> after = testsupport::ReadFile(scratch / "out/photo.jpg");
        EXPECT_EQ(after == c.there, c.kept);
        if (!c.kept) {
            EXPECT_LT(after.size(), target_);
        }
        if (std::string(c.reason) == "kept_existing") {
            EXPECT_EQ(objects[0].at("status"), "unchanged");
            EXPECT_EQ(objects[0].at("size"), c.there.size());
        }
    }
}

// A run cut off part way is started again with --skip-existing: what it had written stays, the
// rest is done, and the tree is that of a run never cut off.
TEST_F(Worker, ARunCutOffResumesWhereItStopped) {
    MakeTree(dir_.Path());
    const std::vector<std::string> command{"-s", Bytes(target_), "--subfolders", "src", "-o", "out"};
    ASSERT_EQ(RunCli(dir_.Path(), command).status, 0);
    const auto complete = Tree(dir_ / "out");
    for (const char* gone : {"out/p1.jpg", "out/p4.jpg", "out/sub/q2.jpg"}) ASSERT_EQ(unlink((dir_ / gone).c_str()), 0);
    // Kept means left as it is: a file with other bytes under the target shows it.
    testsupport::WriteFile(dir_ / "out/p0.jpg", small_);

    std::vector<std::string> resume = command;
    resume.insert(resume.begin(), {"--json-lines", "--skip-existing"});
    const Result resumed = RunCli(dir_.Path(), resume);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    std::map<std::string, std::string> reasons;
    for (const nlohmann::json& object : JsonLines(resumed.out)) {
        reasons[object.at("source").get<std::string>()] = object.at("reason").get<std::string>();
    }
    EXPECT_EQ(reasons.at("src/p1.jpg"), "fits");
    EXPECT_EQ(reasons.at("src/sub/q2.jpg"), "fits");
    EXPECT_EQ(reasons.at("src/p0.jpg"), "kept_existing");
    EXPECT_EQ(reasons.at("src/p2.jpg"), "kept_existing");
    auto expected = complete;
    expected["p0.jpg"] = Text(small_);
    EXPECT_EQ(Tree(dir_ / "out"), expected);
}

// GNU parallel runs the worker side by side, by shards or by pieces of one list, as it would on
// several hosts; the outputs are those of one run.
TEST_F(Worker, GnuParallelSplitsOneRun) {
    if (clitest::RunShell(dir_.Path(), "command -v parallel").status != 0) GTEST_SKIP() << "GNU parallel is not installed";
    MakeTree(dir_.Path());
    // One name for each output: a list's outputs all go into one folder.
    ASSERT_EQ(unlink((dir_ / "b/x.jpg").c_str()), 0);
    const std::string size = Bytes(target_);
    ASSERT_EQ(clitest::RunShell(dir_.Path(), "find src a -name '*.jpg' | sort > list.txt").status, 0);
    const Result whole_tree = RunCli(dir_.Path(), {"-s", size, "--subfolders", "src", "-o", "whole_tree"});
    ASSERT_EQ(whole_tree.status, 0) << whole_tree.err;
    const Result whole_list = RunCli(dir_.Path(), {"-s", size, "--files-from", "list.txt", "-o", "whole_list"});
    ASSERT_EQ(whole_list.status, 0) << whole_list.err;
    const struct {
        const char* command;
        const char* output;
        const char* whole;
    } cases[] = {
        {"parallel -j2 \"$TESSAVO_CLI\" -q -s SIZE --subfolders --shard {}/3 src -o by_shard ::: 1 2 3", "by_shard", "whole_tree"},
        {"parallel -j2 --pipe -N3 \"$TESSAVO_CLI\" -q -s SIZE --files-from - -o by_piece < list.txt", "by_piece", "whole_list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string command = c.command;
        command.replace(command.find("SIZE"), 4, size);
        const Result result = clitest::RunShell(dir_.Path(), command);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(Tree(dir_ / c.output).empty());
        EXPECT_EQ(Tree(dir_ / c.output), Tree(dir_ / c.whole));
    }
}

}  // namespace
