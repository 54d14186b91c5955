#pragma once
// The Susie import plug-ins: found and loaded once at start-up, asked whether they read a file,
// and used in turn to decode one into a 32-bit bitmap.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/pixel_limit.h"
#include "platform/bitmap.h"
#include "platform/message_boxes.h"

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

class SusiePluginHost {
public:
    static constexpr int kMaxPlugins = 100;
    // The longest path a plug-in is handed (its name buffer holds 260 bytes); a longer one is
    // never given to any.
    static constexpr size_t kLongestPath = 260;
    static constexpr const char* kPathTooLong = "パスが長すぎるためSusieプラグインに渡せません\n";

    // Problems met while loading are shown through `messages`, which must outlive the host.
    explicit SusiePluginHost(platform::MessageBoxes& messages);
    ~SusiePluginHost();  // unloads
    SusiePluginHost(const SusiePluginHost&) = delete;
    SusiePluginHost& operator=(const SusiePluginHost&) = delete;

    // Scans the registry's plug-in folder (when asked) and then the program's own; appends every
    // pattern of every accepted plug-in to `patterns`, each followed by ";". A plug-in whose file
    // name was loaded from one folder is not loaded again from another, and a folder or plug-in
    // file that another user may write to is refused with a message.
    void LoadPlugins(std::string& patterns, const PluginFolders& folders);
    // True when at least one loaded plug-in's IsSupported accepts the file.
    bool AnyPluginSupports(const std::string& path) const;
    // The first plug-in whose GetPicture succeeds wins; the picture in 32 bits per pixel.
    // A picture of more than `max_pixels` pixels is refused: from what GetPictureInfo says, before
    // GetPicture is asked, when the plug-in has it, and from the bitmap's header otherwise; its
    // size is then left in `too_large` (when given). Shows nothing; the caller reports a failure.
    struct PictureSize {
        uint32_t width = 0;
        uint32_t height = 0;
    };
    std::optional<platform::Bitmap> DecodeWithPlugins(const std::string& path, uint64_t max_pixels = engine::kDefaultPixelLimit,
                                                      std::optional<PictureSize>* too_large = nullptr) const;
    void UnloadPlugins();

    // For the plug-in list dialog.
    int Count() const;
    const std::string& FileName(int slot) const;  // file name without its folder
    bool HasConfigurationDlg(int slot) const;
    // Runs the plug-in's own dialog (1 settings, 0 version) owned by `parent`; the result is not used.
    void ConfigurationDlg(int slot, uintptr_t parent, int32_t function) const;

private:
    struct Plugin;
    void ScanFolder(const std::string& folder, std::string& patterns);
    // False (after its message) for a folder or file that others may change.
    bool Trusted(const std::string& path);
    void LoadOne(const std::string& path, const std::string& name, std::string& patterns);

    std::vector<std::unique_ptr<Plugin>> plugins_;
    platform::MessageBoxes& messages_;
};

}  // namespace inputs
