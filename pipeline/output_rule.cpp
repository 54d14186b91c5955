#include "pipeline/output_rule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/file_identity.h"

namespace pipeline {
namespace {

bool HasFileInput(const ImageJob& job) {
    return job.kind == ImageJob::Kind::Jpeg || job.kind == ImageJob::Kind::PluginFile;
}

bool WritesOutput(const ImageJob& job) { return job.kind != ImageJob::Kind::UnreadableFolder; }

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A JPEG file (by its start-of-image marker) no larger than `limit`. Outputs are moved into place
// only when complete, so a run that was cut off leaves no partial one under the output's name.
bool IsJpegWithin(const std::string& path, uint64_t limit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    unsigned char head[2] = {};
    const bool within = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 2 &&
                        static_cast<uint64_t>(info.st_size) <= limit && read(fd, head, 2) == 2 && head[0] == 0xFF &&
                        head[1] == 0xD8;
    close(fd);
    return within;
}

// Where an output lands, as a key that two spellings of one place share; a path that cannot be
// looked at at all keeps its spelling.
struct PlaceKey {
    std::optional<platform::PathIdentity> identity;
    std::string spelling;
    friend auto operator<=>(const PlaceKey&, const PlaceKey&) = default;
};

}  // namespace

OutputCheck CheckOutputs(const std::vector<ImageJob>& jobs, const OutputPolicy& policy) {
    OutputCheck check;
    check.places.assign(jobs.size(), OutputPlace::New);
    check.earlier_same_place.assign(jobs.size(), kNoEarlierJob);

    std::vector<std::optional<platform::FileIdentity>> sources(jobs.size());
    std::map<platform::FileIdentity, size_t> inputs;
    for (size_t index = 0; index < jobs.size(); ++index) {
        if (!HasFileInput(jobs[index])) continue;
        sources[index] = platform::IdentityOf(jobs[index].source);
        if (sources[index]) inputs.try_emplace(*sources[index], index);
    }

    std::map<PlaceKey, size_t> last_at;
    for (size_t index = 0; index < jobs.size(); ++index) {
        const ImageJob& job = jobs[index];
        if (!WritesOutput(job)) continue;
        const std::optional<platform::PathIdentity> place = platform::ResolvePath(job.destination);
        const PlaceKey key{place, place ? std::string() : job.destination};
        const auto [at, inserted] = last_at.try_emplace(key, index);
        if (!inserted) {
            check.earlier_same_place[index] = at->second;
            at->second = index;
        }
        if (!place || !place->Exists()) continue;

        const bool own_input = sources[index] && *sources[index] == place->anchor;
        if (own_input && job.in_place) {
            check.places[index] = OutputPlace::Replaces;
            continue;
        }
        if (const auto input = inputs.find(place->anchor); input != inputs.end() && !job.in_place) {
            // Written, it would destroy a picture the run is to read, or has read.
            if (!check.clash) {
                check.clash = engine::ReportOf(engine::Reason::output_is_input);
                check.clash->path = jobs[input->second].source;
                check.clash->destination = job.destination;
            }
            continue;
        }
        if (!IsRegularFile(job.destination)) {
            check.places[index] = OutputPlace::NotAFile;
        } else if (policy.keep_existing_up_to && inserted && !job.in_place &&
                   IsJpegWithin(job.destination, *policy.keep_existing_up_to)) {
            // Only the first job of a place may count it as its own; an input in place is never
            // taken for done by a file beside it.
            check.places[index] = OutputPlace::KeptExisting;
        } else {
            check.places[index] = policy.replace_existing ? OutputPlace::Replaces : OutputPlace::ExistingKept;
        }
    }
    return check;
}

}  // namespace pipeline
