#pragma once
// What a run does: a list of image jobs, each one input and where its output goes.

#include <cstdint>
#include <string>

namespace pipeline {

// What the user chose as the input of a run.
enum class InputKind { File, Folder, Clipboard, PluginFile };

// The source of a clipboard run, where a path would be; the front ends show their marker for it
// (messages::ShownSource).
inline constexpr const char* kClipboardSource = "\x01clipboard";

struct ImageJob {
    // UnreadableFolder: a folder that a folder walk met but could not read (its files are not
    // known); the job only reports it, with the system's error number.
    enum class Kind { Jpeg, PluginFile, Clipboard, UnreadableFolder };
    Kind kind = Kind::Jpeg;
    std::string source;  // a path, or the clipboard marker
    std::string destination;
    // Met by a folder walk, not chosen alone: a skipped or unreadable input then only moves the
    // walk on to the next one.
    bool in_folder = false;
    // Overwrite mode: the output goes over the input, or next to it.
    bool in_place = false;
    int error = 0;  // of an unreadable folder: errno

    friend bool operator==(const ImageJob&, const ImageJob&) = default;
};

}  // namespace pipeline
