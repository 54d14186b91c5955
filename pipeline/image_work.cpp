#include "pipeline/image_work.h"

#include <sys/stat.h>

#include "pipeline/image_task.h"
#include "pipeline/planning.h"
#include "platform/directory.h"

namespace pipeline {
namespace {

using engine::Reason;
using engine::Report;

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool SameNameTaken(const ImageJob& job, const ImageWorkContext& context) {
    // Two inputs of one run with one output name (photo.png and photo.jpg): the first output stays.
    if (context.output_place_taken_by) return true;
    // In place, a.bmp would become a.jpg over the user's own a.jpg beside it.
    if (job.kind != ImageJob::Kind::PluginFile || !job.in_folder || !job.in_place) return false;
    if (!IsFile(job.destination)) return false;
    const std::string name = job.destination.substr(job.destination.find_last_of('/') + 1);
    return platform::PathMatchSpec(name, kJpegPattern) || platform::PathMatchSpec(name, context.plugin_patterns);
}

// The output an earlier run left at the place, kept as it is; false when it went meanwhile, and
// the job is then done as one whose place was empty.
bool KeptExisting(ImageTask& task) {
    struct stat info {};
    if (stat(task.Job().destination.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        task.Context().output_place = OutputPlace::New;
        return false;
    }
    task.Outcome().size = static_cast<uint64_t>(info.st_size);
    task.End(ImageOutcome::Status::Unchanged, task.Reached(Reason::kept_existing, task.Outcome().size));
    return true;
}

}  // namespace

ImageOutcome ProcessImage(const ImageJob& job, size_t index, ImageWorkContext& context) {
    ImageTask task(job, index, context);
    if (job.kind == ImageJob::Kind::UnreadableFolder) {
        Report report = task.About(Reason::unreadable_folder);
        report.error = job.error;
        task.Fail(report);
    } else if (context.output_place == OutputPlace::ExistingKept) {
        // Said by the front end, which knows how its user asks for a replacement.
        task.End(ImageOutcome::Status::Skipped, task.About(Reason::existing_output));
    } else if (context.output_place == OutputPlace::KeptExisting && KeptExisting(task)) {
    } else if (context.output_place == OutputPlace::NotAFile) {
        task.Fail(task.About(Reason::not_a_file));
    } else if (SameNameTaken(job, context)) {
        Report report = task.About(Reason::same_name);
        // Whose output is there, when it is this run's.
        report.other_path = context.output_place_taken_by.value_or("");
        task.Skip(report);
    } else if (job.kind == ImageJob::Kind::Jpeg) {
        ProcessJpegFile(task);
    } else {
        ProcessLoadedPicture(task);
    }
    return std::move(task.Outcome());
}

}  // namespace pipeline
