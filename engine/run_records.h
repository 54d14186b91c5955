#pragma once
// The records that carry a run between the main window, the job and monitor threads and the
// status dialog, the result codes of a search, the run messages and the display rule for paths.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/atomic_value.h"
#include "engine/image_info.h"
#include "engine/settings.h"
#include "platform/window.h"

namespace sources {
class SusiePluginHost;
}

namespace engine {

enum InputKind : int32_t {
    FileInput = 20000,
    FolderInput = 20001,
    ClipboardInput = 20002,
    PluginInput = 20003,
};

// Results of a quality search.
inline constexpr int kSearchFinished = 10000;     // written, or stopped by the user with nothing written
inline constexpr int kSearchFailed = 10001;       // nothing written
inline constexpr int kSearchAtLowestQuality = 10002;  // written at the lowest allowed quality, still too large

// Messages of a run, all posted to the main window.
inline constexpr uint32_t WM_APP = 0x8000;
inline constexpr uint32_t WM_JOB_FINISHED = WM_APP + 1000;
inline constexpr uint32_t WM_JOB_CANCEL = WM_APP + 1001;
inline constexpr uint32_t WM_STATUS_OPEN = WM_APP + 1100;
inline constexpr uint32_t WM_STATUS_CLOSE = WM_APP + 1101;
inline constexpr uint32_t WM_STATUS_CLOSE_LABEL = WM_APP + 1102;
inline constexpr uint32_t WM_STATUS_COMPLETE = WM_APP + 1103;
inline constexpr uint32_t WM_STATUS_REFRESH = WM_APP + 1104;
inline constexpr uint32_t WM_STATUS_AUTOCLOSE = WM_APP + 1105;
inline constexpr uint32_t WM_STATUS_CLOSE_ACK = WM_APP + 1106;

// The source path of a clipboard run.
inline constexpr const char* kClipboardMarker = "クリップボード入力)";

// What the quality search has produced so far; the status dialog reads it every 100 ms while the
// job thread writes it.
struct OutputInfo {
    AtomicValue<uint64_t> TargetSize{0};
    AtomicValue<uint64_t> CurrentSize{0};
    AtomicValue<uint64_t> FullQualitySize{0};
    AtomicValue<int32_t> Quality{0};
    AtomicValue<uint64_t> ExifSize{0};
};

struct SettingsPair {
    OptionSettings* Option = nullptr;
    AdvOptionSettings* Adv = nullptr;
};

// Source (0) and destination (1) of the current input. The folder walk replaces them for every
// file while the status refresh copies them, so both go through the lock.
class JobPaths {
public:
    static constexpr int kSource = 0;
    static constexpr int kDestination = 1;

    std::string Get(int index) const {
        std::lock_guard lock(mutex_);
        return paths_[index];
    }
    void Set(int index, std::string path) {
        std::lock_guard lock(mutex_);
        paths_[index] = std::move(path);
    }

private:
    mutable std::mutex mutex_;
    std::array<std::string, 2> paths_;
};

struct JobContext {
    ImageInfo* Image = nullptr;
    OutputInfo* Output = nullptr;
    JobPaths* Paths = nullptr;
    platform::WindowHandle MainWindow;
    AtomicValue<platform::WindowHandle> StatusWindow;
    SimdFlags* Simd = nullptr;
    sources::SusiePluginHost* PluginHost = nullptr;
    std::string* PluginPatterns = nullptr;
    int32_t InputKind = FileInput;
};

// The run records a main window owns for its whole life, wired into their context.
struct OwnedRunRecords {
    OwnedRunRecords() {
        context.Image = &image;
        context.Output = &output;
        context.Paths = &paths;
    }
    OwnedRunRecords(const OwnedRunRecords&) = delete;
    OwnedRunRecords& operator=(const OwnedRunRecords&) = delete;

    ImageInfo image;
    OutputInfo output;
    JobPaths paths;
    JobContext context;
};

// Paths are kept as the user chose them (POSIX has no long-path form). Adding the prefix is
// therefore the identity; stripping removes only a literal leading "\\?\" for display.
std::string AddLongPathPrefix(std::string path);
std::string StripLongPathPrefix(std::string path);

}  // namespace engine
