#pragma once
// Planning a run, the same for both front ends: what a chosen path is as an input (a folder, a
// JPEG file by its name, a file that a plug-in reads), the request for a chosen input and output,
// whether the input, output and target allow a run to start, and the image jobs of the run (a
// folder's files, walked with or without its subfolders, with the names their outputs get).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report.h"
#include "engine/settings.h"
#include "pipeline/folder_walk.h"
#include "pipeline/image_job.h"
#include "pipeline/output_rule.h"

namespace inputs {
class SusiePluginHost;
}

namespace pipeline {

// A single input is a JPEG file by its last four characters, compared without regard to case with
// ".jpg", ".jpe" and "jpeg" (so "photo.Jpg" is one, and so is "myjpeg"); its bytes then decide.
bool IsJpegName(const std::string& path);
// The files a folder walk takes as JPEG files: these patterns, letters in any case.
inline constexpr const char* kJpegPattern = "*.jpg;*.jpe;*.jpeg;*.JPG;*.JPE;*.JPEG";
// The name a file of another format gets as JPEG: the extension after the last dot becomes "jpg"
// (scan.tiff -> scan.jpg); a name without a dot gets ".jpg".
std::string JpegNameFor(const std::string& name);


// What a chosen path is as an input. A JPEG name is taken at its word (its bytes decide when it
// is read); a plug-in file is one that a plug-in says it reads.
struct ClassifiedInput {
    InputKind kind = InputKind::File;  // Folder, File or PluginFile; nothing when refused
    // unsupported (no plug-in reads it, or none is in use) or path_too_long (too long for a
    // plug-in's name buffer, so no plug-in was asked), with the path.
    std::optional<engine::Report> refusal;
};
// `plugins` are the plug-ins in use: null when plug-ins are not used. They are asked only about a
// path that is neither a folder nor a JPEG name.
ClassifiedInput ClassifyInput(const std::string& path, const inputs::SusiePluginHost* plugins);

struct RunRequest {
    InputKind kind = InputKind::File;
    std::string source;       // the file or folder as chosen, or the clipboard marker
    std::string destination;  // the file or folder as chosen; not used when overwriting a file or folder
    bool overwrite = false;   // the output replaces the input file or folder
    bool subfolders = false;  // a folder is walked with its subfolders
    std::string plugin_patterns;  // the loaded plug-ins' patterns, each followed by ";"
    // Each output gets its source file's access and modification times.
    bool keep_file_times = false;
    // A JPEG file already under the target counts as done, without a warning: copied as it is to
    // its output place when that is another file, left as it is otherwise.
    bool keep_already_small = false;
    // The folder that is to hold a file's output is made when it is missing.
    bool make_output_folder = false;
};

// The request for an input and output as chosen, under the settings of the run: the output
// replaces the input when they say so, and a folder is walked with its subfolders when they say
// so. The target stays in the settings, which the run is given beside its requests.
RunRequest MakeRunRequest(InputKind kind, std::string source, std::string destination,
                          const engine::OptionSettings& option, std::string plugin_patterns);

// What refuses a start, in this order: no source, no destination while the output does not replace
// the input, no target size, more than 4 GB. The target is counted in bytes whatever its unit, so
// 5000 MB is refused as 5 GB is, and 4096 MB passes as 4 GB does.
std::optional<engine::Report> StartRefusal(const RunRequest& request, const engine::OptionSettings& option);
// Settings that no picture can be coded with (sampling factors libjpeg refuses, a custom table
// without a single step), found once before a run instead of failing every picture alike: the
// keys that hold them (other_path) and libjpeg's words (detail), or nothing when they can be used.
std::optional<engine::Report> SettingsRefusal(const engine::OptionSettings& option, const engine::AdvOptionSettings& adv);
// A folder run whose output is not an existing folder (when not overwriting).
std::optional<engine::Report> FolderOutputRefusal(const RunRequest& request);

// The jobs of one request, in the order they are done. A folder is walked here: its files first,
// in name order, then (with subfolders) each subfolder in turn (in name order too), with
// the mirrored output folders it needs; an output tree inside the input tree is never walked.
// Links are never taken for folders. Nothing is written.
WalkedFolder PlanJobs(const RunRequest& request);

// One of `count` parts of a run, for machines that share one list of inputs without talking to
// each other: each takes the jobs of its part (`index`, 1 to count), and the parts together are
// the whole run.
struct Shard {
    uint32_t index = 1;
    uint32_t count = 1;
};
// The name a job is given its part by: its output's path below the folder it is written into (the
// input folder in place), or the output's file name for an input chosen alone. Two jobs with one
// output place share it, so they fall into one part and the earlier still wins; and it is the same
// wherever the folders are mounted.
std::string ShardKey(const RunRequest& request, const ImageJob& job);
// Whether a key falls into the shard: the 64-bit FNV-1a hash of its bytes, modulo the count, the
// same on every machine (std::hash is not).
bool InShard(std::string_view key, const Shard& shard);

// A run planned whole before anything is written: every request's jobs in the order of the
// requests, each with the request it came from, what its output place holds and the earlier job
// whose output lands in the same place, and the output folders to make when it starts. A run
// whose outputs clash with its inputs (`outputs.clash`) must not start. With a shard, the outputs
// are checked for the whole run and only the shard's jobs are kept (every output folder too, so
// that the parts together make the whole run's tree).
struct RunPlan {
    std::vector<RunRequest> requests;
    std::vector<ImageJob> jobs;
    std::vector<size_t> request_of;  // index into requests, for each job
    OutputCheck outputs;
    std::vector<std::string> output_folders;
};
RunPlan PlanRun(std::vector<RunRequest> requests, const OutputPolicy& policy = {}, const Shard& shard = {});

// Makes the plan's output folders that are missing, parents first; the first one that cannot be
// made and why (errno), or none.
struct FolderFailure {
    std::string folder;
    int error = 0;
};
std::optional<FolderFailure> MakeOutputFolders(const RunPlan& plan);

}  // namespace pipeline
