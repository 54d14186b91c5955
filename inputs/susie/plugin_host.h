#pragma once
// The Susie import plug-ins: found and loaded once at start-up, asked whether they read a file,
// and used in turn to decode one into a 32-bit bitmap. Each plug-in runs in a helper process of
// its own (tessavo-plugin-host), called one request at a time, so that a plug-in that crashes,
// ends its process or hangs fails one picture, not the program.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/pixel_limit.h"
#include "inputs/susie/plugin_failure.h"
#include "platform/bitmap.h"
#include "engine/report.h"

namespace inputs {

// Where plug-ins are looked for: the folder the registry names (unless told not to), then the
// program's own plug-in folder. Never the working directory: a library lying in a downloaded
// photo folder must not run.
struct PluginFolders {
    bool search_registry = true;
    std::string program_folder;  // empty: none
};

// The program's own plug-in folder, found from the running executable: lib/tessavo/plugins
// beside an installed program's bin folder, or the executable's own folder in the build tree.
std::string ProgramPluginFolder();
// The helper that runs the plug-ins, found the same way: lib/tessavo/tessavo-plugin-host beside an
// installed program's bin folder, or tessavo-plugin-host beside the executable in the build tree.
std::string ProgramPluginHelper();

// How the plug-ins are called. A limit of milliseconds::max() is none.
struct PluginCalls {
    // The tessavo-plugin-host executable; empty: ProgramPluginHelper().
    std::string helper;
    // Loading a plug-in (GetPluginInfo) and IsSupported: questions about a few bytes.
    std::chrono::milliseconds answer_limit{10'000};
    // One picture's decoding.
    std::chrono::milliseconds picture_limit{120'000};
    // How long a stopped decoding may take to end by itself (its progress callback tells it to)
    // before its helper is ended.
    std::chrono::milliseconds stop_grace{500};
};

class SusiePluginHost {
public:
    static constexpr int kMaxPlugins = 100;
    // The longest path a plug-in is handed (its name buffer holds 260 bytes); a longer one is
    // never given to any.
    static constexpr size_t kLongestPath = 260;

    // Problems met while loading, and plug-ins that fail while asked whether they read a file,
    // are shown through `messages`, which must outlive the host.
    explicit SusiePluginHost(engine::Reports& reports, PluginCalls calls = {});
    ~SusiePluginHost();  // unloads
    SusiePluginHost(const SusiePluginHost&) = delete;
    SusiePluginHost& operator=(const SusiePluginHost&) = delete;

    // Scans the registry's plug-in folder (when asked) and then the program's own; gives every
    // pattern of every accepted plug-in, each followed by ";". A plug-in whose file
    // name was loaded from one folder is not loaded again from another; a registry folder that is
    // no absolute path, and a folder or plug-in file that another user may write to, are refused
    // with a message; only regular files are loaded.
    std::string LoadPlugins(const PluginFolders& folders);
    // True when at least one loaded plug-in's IsSupported accepts the file. A plug-in that fails
    // while asked is shown with the file and counts as a no.
    bool AnyPluginSupports(const std::string& path) const;

    struct PictureSize {
        uint32_t width = 0;
        uint32_t height = 0;
    };
    struct Decoding {
        std::optional<platform::Bitmap> bitmap;  // in 32 bits per pixel
        // A picture beyond the pixel limit, which no plug-in then delivered.
        std::optional<PictureSize> too_large;
        // A plug-in that crashed, ended, hung or answered nonsense: the picture fails with it.
        std::optional<PluginFailure> failure;
        // The caller's stop ended the decoding.
        bool stopped = false;
        // The first plug-in that claimed the file and failed for want of memory, when none read it.
        std::optional<std::string> out_of_memory;
    };
    // Each plug-in whose IsSupported accepts the file is asked in load order, and the first
    // whose GetPicture succeeds wins. A picture of more than `max_pixels` pixels is refused: from
    // what GetPictureInfo says, before GetPicture is asked, when the plug-in has it, and from the
    // bitmap's header otherwise. A stop requested through `stop` reaches the plug-in's progress
    // callback. Shows nothing; the caller reports a failure.
    Decoding DecodeWithPlugins(const std::string& path, uint64_t max_pixels = engine::kDefaultPixelLimit,
                               std::stop_token stop = {}) const;
    void UnloadPlugins();

    // For the plug-in list dialog.
    int Count() const;
    const std::string& FileName(int slot) const;  // file name without its folder
    bool HasConfigurationDlg(int slot) const;
    // Runs the plug-in's own dialog (1 settings, 0 version) owned by `parent`; the result is not
    // used. No time limit: a person is answering.
    std::optional<PluginFailure> ConfigurationDlg(int slot, uintptr_t parent, int32_t function) const;

private:
    struct Plugin;
    // False when scanning should end (the table is full, or the helper cannot be run).
    bool ScanFolder(const std::string& folder, std::string& patterns);
    // False (after its message) for a folder or file that others may change.
    bool Trusted(const std::string& path);
    // False when the helper cannot be run at all.
    bool LoadOne(const std::string& path, const std::string& name, std::string& patterns);

    std::vector<std::unique_ptr<Plugin>> plugins_;
    engine::Reports& reports_;
    PluginCalls calls_;
};

}  // namespace inputs
