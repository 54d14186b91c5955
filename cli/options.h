#pragma once
// The command line of tessavo-cli: what to process, where to, and the settings a user would set in
// the main window. The same command gives the same bytes on every machine: the settings start from
// those of a fresh settings file, and a settings file is read only when --settings asks for it;
// the options are laid over them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/target_size.h"

namespace cli {

// The target's reading is the engine's, shared with the library.
using engine::ParseSize;
using engine::TargetSize;
using engine::kLargestTargetBytes;

// What the command line says about the settings; a setting it does not name keeps its value.
struct SettingChanges {
    std::optional<TargetSize> size;
    std::optional<int32_t> mode;  // CompMode
    std::optional<bool> grayscale;
    std::optional<bool> subfolders;
    std::optional<bool> exif;
    std::optional<bool> lowest_quality_enabled;
    std::optional<int32_t> lowest_quality;
    std::optional<bool> shrink;
    std::optional<int32_t> shrink_quality;
    // --total-size: the budget of all the outputs together (the settings' target, with
    // TotalSizeTarget on); --size is then each output's own target beside it. --no-total-size
    // turns a settings file's TotalSizeTarget off.
    std::optional<TargetSize> total_size;
    std::optional<bool> total_size_target;

    // The per-file target in bytes beside a budget given with --total-size; 0 for none.
    uint64_t PerFileBytes() const;
    void ApplyTo(engine::OptionSettings& option) const;
};

// --shard K/N: the K-th of N parts of the inputs (1 <= K <= N).
struct ShardChoice {
    uint32_t index = 1;
    uint32_t count = 1;
    friend bool operator==(const ShardChoice&, const ShardChoice&) = default;
};

struct Invocation {
    std::vector<std::string> inputs;
    std::string output;      // empty when none was given
    bool overwrite = false;  // only this command line's --overwrite writes over the inputs
    // An output place that already holds a file is replaced only with --force.
    bool force = false;
    // The output was named as the second of two arguments, not with -o.
    bool output_positional = false;
    bool preserve_times = false;
    bool json = false;
    // One JSON object per picture, written as it ends.
    bool json_lines = false;
    // --files-from: a file of input names ("-": standard input), one a line or, with -0, each
    // ended by a NUL; its names come after those of the command line.
    std::optional<std::string> files_from;
    bool null_separated = false;
    std::optional<ShardChoice> shard;
    // An output already there and under the target is kept and counted as done.
    bool skip_existing = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    int jobs = 0;  // images at once; 0: as many as the machine has cores
    // --settings: none (a fresh settings file's values), empty (the desktop program's settings
    // file), or the file named.
    std::optional<std::string> settings_file;
    SettingChanges settings;
};

// The invocation, or the reason the arguments (without the program name) are wrong.
struct ParseResult {
    std::optional<Invocation> invocation;
    std::string error;
};
ParseResult ParseArguments(const std::vector<std::string>& arguments);

// --help's text, in the user's language.
std::string Usage();
extern const char* const kVersion;
// Said after a usage error, instead of the whole usage.
std::string SeeHelp();

}  // namespace cli
