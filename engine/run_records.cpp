/*
 * Both helpers return their argument by value; stripping changes only a path that starts with the
 * four-character prefix, so any other path comes back as given.
 */
#include "engine/run_records.h"

namespace engine {

std::string AddLongPathPrefix(std::string path) { return path; }

std::string StripLongPathPrefix(std::string path) {
    static constexpr std::string_view kPrefix = "\\\\?\\";
    if (path.compare(0, kPrefix.size(), kPrefix) == 0) path.erase(0, kPrefix.size());
    return path;
}

}  // namespace engine
