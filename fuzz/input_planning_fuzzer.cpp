// Planning a folder run from the names a folder walk meets: the input describes a small tree
// (names and whether each is a folder); the tree is made in a temporary folder and planned with
// subfolders, in a mirrored output folder and in place. Every job must come from a file of the
// tree, every output must land inside the output folder under the name the rule gives, and no
// output may land on an input.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pipeline/planning.h"
#include "platform/directory.h"

namespace {

// A name for the file system: any bytes but "/" and NUL, at most 64 of them, never "." or "..".
std::string NameFrom(std::span<const uint8_t> bytes) {
    std::string name;
    for (const uint8_t byte : bytes) {
        if (byte != '/' && byte != 0) name += static_cast<char>(byte);
    }
    if (name.empty() || name == "." || name == "..") name = "x" + name;
    return name;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

void CheckPlan(const pipeline::RunPlan& plan, const std::string& input, const std::string& output, bool in_place) {
    FUZZ_CHECK(!plan.outputs.clash);
    FUZZ_CHECK(plan.outputs.places.size() == plan.jobs.size());
    for (size_t index = 0; index < plan.jobs.size(); ++index) {
        const pipeline::ImageJob& job = plan.jobs[index];
        FUZZ_CHECK(job.kind != pipeline::ImageJob::Kind::UnreadableFolder);
        FUZZ_CHECK(StartsWith(job.source, input + "/"));
        const std::string relative = job.source.substr(input.size());
        const std::string folder = relative.substr(0, relative.find_last_of('/') + 1);
        const std::string name = relative.substr(folder.size());
        const std::string expected_name =
            job.kind == pipeline::ImageJob::Kind::Jpeg ? name : pipeline::JpegNameFor(name);
        FUZZ_CHECK(job.destination == (in_place ? input : output) + folder + expected_name);
        const size_t earlier = plan.outputs.earlier_same_place[index];
        if (earlier != pipeline::kNoEarlierJob) {
            FUZZ_CHECK(earlier < index);
            FUZZ_CHECK(plan.jobs[earlier].destination == job.destination);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int round = 0;
    const std::string root = fuzzsupport::ProcessTempDir::Path() + "/" + std::to_string(round++);
    const std::string input = root + "/in";
    const std::string output = root + "/out";
    std::filesystem::create_directories(input);

    // Each entry: one byte (bit 0: a folder; bits 1-2: how many levels up to go first), one byte of
    // name length, then the name.
    fuzzsupport::Bytes bytes(data, size);
    std::string at = input;
    for (int entries = 0; entries < 64 && bytes.Left() > 0; ++entries) {
        const uint8_t kind = bytes.U8();
        const std::string name = NameFrom(bytes.Take(bytes.U8() % 65));
        for (int up = (kind >> 1) & 3; up > 0 && at != input; --up) at = at.substr(0, at.find_last_of('/'));
        const std::string path = at + "/" + name;
        if (kind & 1) {
            if (mkdir(path.c_str(), 0755) == 0) at = path;
        } else {
            fuzzsupport::WriteWholeFile(path, std::span<const uint8_t>());
        }
    }

    pipeline::RunRequest request;
    request.kind = pipeline::InputKind::Folder;
    request.source = input;
    request.destination = output;
    request.subfolders = true;
    request.plugin_patterns = "*.bmp;*.png;";
    CheckPlan(pipeline::PlanRun({request}), input, output, false);
    request.overwrite = true;
    CheckPlan(pipeline::PlanRun({request}), input, output, true);

    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
