/*
 * Plans a run before anything is written: it classifies a chosen path, builds a RunRequest from
 * the settings, checks what refuses a start, and turns requests into image jobs. PlanRun gathers
 * every request's jobs through PlanJobs, keeping request_of parallel to jobs. It then has
 * CheckOutputs look at all outputs together and, for a shard, keeps only that shard's jobs by
 * their ShardKey. MakeOutputFolders is the only step here that touches the disk on purpose, and it
 * uses the folder list the plan collected.
 */
#include "pipeline/planning.h"

#include <cctype>
#include <sys/stat.h>

#include <cerrno>

#include "engine/settings_check.h"
#include "engine/target_size.h"
#include "inputs/susie/plugin_host.h"
#include "pipeline/file_facts.h"
#include "pipeline/folder_walk.h"
#include "platform/user_folders.h"

namespace pipeline {

bool IsJpegName(const std::string& path) {
    // A path of fewer than four characters is compared whole, so it can never equal any of the
    // four-character endings.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".jpg" || tail == ".jpe" || tail == "jpeg";
}

std::string JpegNameFor(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // "scan.tiff" has its last dot at 4, giving "scan." plus "jpg"; a name ending in a dot, such
    // as "a.", becomes "a.jpg".
    return dot == std::string::npos ? name + ".jpg" : name.substr(0, dot + 1) + "jpg";
}

ClassifiedInput ClassifyInput(const std::string& path, const inputs::SusiePluginHost* plugins) {
    const auto refused = [&path](engine::Reason reason) {
        engine::Report report = engine::ReportOf(reason);
        report.path = path;
        return ClassifiedInput{InputKind::File, report};
    };
    // A path that cannot be followed (a loop of links, a folder without permission) is said for
    // what it is, not taken for a missing file or a format nobody reads.
    struct stat info {};
    // ENOENT and ENOTDIR fall through, so a missing file with a JPEG name is still classified File
    // here.
    if (stat(path.c_str(), &info) != 0 && errno != ENOENT && errno != ENOTDIR) {
        // errno is saved before the report is built, since the calls that build it may overwrite
        // errno.
        const int error = errno;
        ClassifiedInput refusal = refused(engine::Reason::inaccessible);
        refusal.refusal->error = error;
        return refusal;
    }
    // The folder test comes before the name test, so a folder named "x.jpg" is a Folder input.
    if (IsDirectory(path)) return {InputKind::Folder, std::nullopt};
    if (IsJpegName(path)) return {InputKind::File, std::nullopt};
    if (plugins == nullptr) return refused(engine::Reason::unsupported);
    // Said apart from an unsupported format: no plug-in could be asked about this name.
    if (path.size() > inputs::SusiePluginHost::kLongestPath) return refused(engine::Reason::path_too_long);
    // The plug-ins are asked only after the length check, so an over-long name never reaches them.
    if (!plugins->AnyPluginSupports(path)) return refused(engine::Reason::unsupported);
    return {InputKind::PluginFile, std::nullopt};
}

RunRequest MakeRunRequest(InputKind kind, std::string source, std::string destination,
                          const engine::OptionSettings& option, std::string plugin_patterns) {
    // keep_file_times, keep_already_small and make_output_folder keep their false defaults; a
    // caller sets them on the returned request.
    RunRequest request;
    request.kind = kind;
    request.source = std::move(source);
    request.destination = std::move(destination);
    request.overwrite = option.OverWrite;
    request.subfolders = option.SearchSubFolder;
    request.plugin_patterns = std::move(plugin_patterns);
    return request;
}

std::optional<engine::Report> StartRefusal(const RunRequest& request, const engine::OptionSettings& option) {
    using engine::Reason;
    // The first failing check names the reason: with an empty source and a MaxSize of 0, only
    // no_source is reported.
    Reason reason = Reason::none;
    if (request.source.empty()) {
        reason = Reason::no_source;
    } else if (!request.overwrite && request.destination.empty()) {
        reason = Reason::no_destination;
    } else if (option.MaxSize <= 0) {
        reason = Reason::no_target;
    } else if (engine::TargetBytes(option.MaxSize, option.MaxSizeUnit) > engine::kLargestTargetBytes) {
        reason = Reason::target_too_large;
    } else {
        return std::nullopt;
    }
    engine::Report report = engine::ReportOf(reason);
    report.path = request.source;
    report.destination = request.destination;
    return report;
}

std::optional<engine::Report> SettingsRefusal(const engine::OptionSettings& option, const engine::AdvOptionSettings& adv) {
    const std::optional<engine::SettingsRefusal> unusable = engine::FindUnusableSetting(option, adv);
    if (!unusable) return std::nullopt;
    engine::Report report = engine::ReportOf(engine::Reason::unusable_setting);
    // The key names come from SettingKeys, which also takes GrayScale, so the keys named can
    // differ between gray and color coding.
    report.other_path = engine::SettingKeys(unusable->setting, option.GrayScale);
    report.detail = unusable->library_message;
    return report;
}

std::optional<engine::Report> FolderOutputRefusal(const RunRequest& request) {
    // Only a folder run that writes elsewhere is checked; file runs and in-place folder runs are
    // never refused here.
    if (request.kind != InputKind::Folder || request.overwrite || IsDirectory(request.destination)) return std::nullopt;
    engine::Report report = engine::ReportOf(engine::Reason::invalid_output_folder);
    report.path = request.source;
    report.destination = request.destination;
    return report;
}

namespace {

// The folder part of a path, or none for a bare name.
std::optional<std::string> FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    // "a/b/c.jpg" gives "a/b", "/c.jpg" gives "/", and "a/" gives "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

WalkedFolder SingleJob(const RunRequest& request, ImageJob job) {
    WalkedFolder planned{{std::move(job)}, {}};
    // An in-place run writes over its source, so it has no folder to make.
    if (request.make_output_folder && !request.overwrite) {
        // A bare file name has no folder part, so nothing is added for it.
        if (const auto folder = FolderOf(planned.jobs.front().destination)) planned.output_folders.push_back(*folder);
    }
    return planned;
}

}  // namespace

WalkedFolder PlanJobs(const RunRequest& request) {
    switch (request.kind) {
        case InputKind::Folder:
            return WalkFolder(FolderWalk{request.source, request.destination, request.overwrite, request.subfolders,
                                         request.plugin_patterns});
        case InputKind::Clipboard:
            return SingleJob(request, {ImageJob::Kind::Clipboard, kClipboardSource, request.destination, false, false});
        case InputKind::PluginFile:
            return SingleJob(request, {ImageJob::Kind::PluginFile, request.source, request.destination, false, false});
        case InputKind::File:
            break;
    }
    // A single file over itself: the destination is the source for this run only.
    const std::string destination = request.overwrite ? request.source : request.destination;
    return SingleJob(request, {ImageJob::Kind::Jpeg, request.source, destination, false, request.overwrite});
}

std::string ShardKey(const RunRequest& request, const ImageJob& job) {
    const std::string& output = job.destination;
    if (request.kind == InputKind::Folder) {
        // A folder run's outputs lie under the source when in place and under the destination
        // otherwise, so the key is taken relative to that root.
        const std::string& root = request.overwrite ? request.source : request.destination;
        if (output.compare(0, root.size(), root) == 0) {
            // Slashes right after the root are skipped: root "/out" with output "/out//a/b.jpg"
            // gives "a/b.jpg". An output that is the root itself gives an empty key.
            const size_t below = output.find_first_not_of('/', root.size());
            return below == std::string::npos ? std::string() : output.substr(below);
        }
    }
    const size_t slash = output.find_last_of('/');
    // Outside the root, or for single inputs, only the file name counts: "/x/y.jpg" gives "y.jpg".
    return slash == std::string::npos ? output : output.substr(slash + 1);
}

bool InShard(std::string_view key, const Shard& shard) {
    // A count of 0 or 1 keeps every job.
    if (shard.count <= 1) return true;
    uint64_t hash = 0xcbf29ce484222325;
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3;
    }
    // Shard indices start at 1, so a remainder of 0 belongs to shard 1; with count 3, a hash
    // leaving 2 goes to shard 3.
    return hash % shard.count == shard.index - 1;
}

namespace {

// Keeps the shard's jobs of a plan whose outputs were checked whole.
void KeepShard(RunPlan& plan, const Shard& shard) {
    RunPlan kept;
    // new_index maps a job's old position to its kept one; a dropped job keeps kNoEarlierJob.
    std::vector<size_t> new_index(plan.jobs.size(), kNoEarlierJob);
    for (size_t index = 0; index < plan.jobs.size(); ++index) {
        if (!InShard(ShardKey(plan.requests[plan.request_of[index]], plan.jobs[index]), shard)) continue;
        new_index[index] = kept.jobs.size();
        kept.jobs.push_back(std::move(plan.jobs[index]));
        kept.request_of.push_back(plan.request_of[index]);
        kept.outputs.places.push_back(plan.outputs.places[index]);
        // An earlier job of the same place has the same key, so it is in the shard too (unless a
        // link gives the place two spellings; then there is none here to wait for).
        const size_t earlier = plan.outputs.earlier_same_place[index];
        // The earlier job has a smaller index, so its new_index entry is already final when it is
        // read here.
        kept.outputs.earlier_same_place.push_back(earlier == kNoEarlierJob ? kNoEarlierJob : new_index[earlier]);
    }
    // Only these four lists are replaced; output_folders and the rest of outputs, clash included,
    // stay as checked for the whole run.
    plan.jobs = std::move(kept.jobs);
    plan.request_of = std::move(kept.request_of);
    plan.outputs.places = std::move(kept.outputs.places);
    plan.outputs.earlier_same_place = std::move(kept.outputs.earlier_same_place);
}

}  // namespace

RunPlan PlanRun(std::vector<RunRequest> requests, const OutputPolicy& policy, const Shard& shard) {
    RunPlan plan;
    plan.requests = std::move(requests);
    for (size_t request = 0; request < plan.requests.size(); ++request) {
        WalkedFolder planned = PlanJobs(plan.requests[request]);
        for (ImageJob& job : planned.jobs) {
            plan.jobs.push_back(std::move(job));
            plan.request_of.push_back(request);
        }
        for (std::string& folder : planned.output_folders) plan.output_folders.push_back(std::move(folder));
    }
    // The outputs are checked across every request before any shard is kept, so clashes between
    // parts are still found.
    plan.outputs = CheckOutputs(plan.jobs, policy);
    // A run that may not start is refused whole, in every shard.
    if (shard.count > 1 && !plan.outputs.clash) KeepShard(plan, shard);
    return plan;
}

std::optional<FolderFailure> MakeOutputFolders(const RunPlan& plan) {
    for (const std::string& folder : plan.output_folders) {
        if (IsDirectory(folder)) continue;
        // The loop stops at the first folder it cannot make, and no later folder is tried; errno
        // is read right after MakeFolders fails.
        if (!platform::MakeFolders(folder)) return FolderFailure{folder, errno};
    }
    return std::nullopt;
}

}  // namespace pipeline
