#pragma once
// What happened, as a value: a reason with a stable name and the facts that go with it (paths,
// sizes in bytes with the unit the user thinks in, a quality, the system's error number,
// libjpeg's own message). The core says what happened this way and never words it; messages/
// words a report for a person in their language, and --json and the library carry the reason's
// name, which never changes once given.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/settings.h"

namespace engine {

enum class Reason {
    none,
    // How a picture ended.
    fits,                // written under its target
    already_small,       // already under the target: kept or copied as it is
    unreachable,         // not even quality 0 brings it under the target
    at_floor,            // over the target at the lowest quality allowed (written so)
    set_unreachable,     // no common quality brings a set under its budget: nothing of it written
                         // (bytes: the set's size at the lowest quality tried, number: that quality)
    stopped,             // a stop ended its work
    not_started,         // a stop came before it began
    // The input.
    missing,             // no file there
    inaccessible,        // the path cannot be followed (a loop of links, no permission; error: why)
    unreadable,          // the file could not be read (error: why)
    unreadable_folder,   // a folder of a walk could not be read (error: why)
    unsupported,         // neither a JPEG file nor a format a plug-in reads
    damaged,             // a damaged stream (detail: libjpeg's message)
    profile_incomplete,  // the colour profile's pieces make no whole: written without it
    too_large,           // more pixels than the limit (width, height; number: the limit)
    too_many_scans,      // a stream of more scans than anyone writes
    input_changed,       // the input changed (or went) after it was read: not replaced
    path_too_long,       // a path longer than a plug-in takes
    not_in_place,        // a picture of another format cannot take its own place: it needs an output
    // The output.
    same_name,           // this run already wrote this output place (other_path: whose, when it did)
    existing_output,     // a file is there that the command did not ask to replace
    kept_existing,       // an earlier run's output, under the target, is there: kept, counted as done
    output_appeared,     // a file appeared where the run planned a new one
    not_a_file,          // a folder, device, FIFO or socket at the output place
    read_only,           // the output may not be written
    write_failed,        // the output could not be written (error: why)
    exif_too_large,      // the Exif segment alone is not under the target (bytes: its size)
    // Memory.
    no_picture_memory,   // no memory for the picture's pixels
    no_decode_memory,    // no memory for decoding
    no_work_memory,      // no memory for the run's working buffers: the run ends
    no_exif_memory,      // no memory for the Exif part of an output
    no_scratch_memory,   // no memory for a conversion's buffer
    exif_header,         // the header is damaged where the Exif segment is looked for
    codec_error,         // libjpeg's own message (detail), said in a box of its own
    // Starting a run.
    no_source,
    no_destination,
    no_target,
    target_too_large,    // beyond the largest target, 4 GB
    invalid_output_folder,
    output_is_input,     // an output (destination) would land on an input (path)
    unusable_setting,    // a setting a run cannot use (other_path: its keys; detail: libjpeg's words, none for a table without a step)
    interval_out_of_range,  // the coarse step (number) is outside 1..99: the program ends
    // Pictures that do not come from a JPEG file.
    no_clipboard_picture,
    clipboard_failed,
    clipboard_picture_failed,
    clipboard_depth,     // a clipboard picture of a depth that is not taken
    plugin_load_failed,  // the plug-ins could not read the file
    platform_load_failed,  // the platform decoder could not read the file
    rows_failed,         // the picture's rows could not be made
    // The plug-ins (other_path: the plug-in file; path: the picture, when there is one).
    too_many_plugins,
    plugin_init_failed,
    plugin_others_may_write,
    plugin_folder_relative,
    plugin_helper_not_started,
    plugin_crashed,      // number: the signal
    plugin_exited,       // number: the exit code, -1 when unknown
    plugin_timed_out,
    plugin_stopped,
    plugin_bad_answer,
    plugin_not_started,
    plugin_no_memory,
    // The settings file.
    settings_unreadable,
    settings_utf16,
};

// The reason's stable name, as --json and the library give it ("unreachable").
std::string_view ReasonName(Reason reason);

struct Report {
    Reason reason = Reason::none;
    std::string path;         // the input, file or folder, it is about
    std::string destination;  // the output it is about
    std::string other_path;   // another file it names (a plug-in, the input that took a name)
    uint64_t bytes = 0;      // a size reached, in bytes
    uint64_t limit_bytes = 0;  // the target, in bytes
    MaxSizeUnitIndex unit = kUnitByte;  // the unit the user gave the target in, for showing sizes
    int64_t number = 0;      // a quality, a signal, an exit code, a limit
    int error = 0;           // the system's error number, when a call failed
    uint32_t width = 0;
    uint32_t height = 0;
    std::string detail;      // libjpeg's own message, and the like
    friend bool operator==(const Report&, const Report&) = default;
};

// A report of this reason, its facts to be filled in.
inline Report ReportOf(Reason reason) {
    Report report;
    report.reason = reason;
    return report;
}

// Where a part of the core tells a person something as it goes (the plug-in host while loading,
// an image loader), and waits until it has been seen.
class Reports {
public:
    virtual ~Reports() = default;
    virtual void Tell(const Report& report) = 0;
};

}  // namespace engine
