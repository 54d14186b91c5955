#include "inputs/susie/plugin_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/directory.h"
#include "platform/dynamic_library.h"
#include "platform/executable.h"
#include "platform/file_stream.h"
#include "platform/heap_block.h"
#include "platform/registry.h"
#include "inputs/susie/dib_conversion.h"
#include "inputs/susie/spi.h"

namespace inputs {

struct SusiePluginHost::Plugin {
    platform::DynamicLibrary library;
    SpiGetPluginInfoFn get_plugin_info = nullptr;
    SpiIsSupportedFn is_supported = nullptr;
    SpiGetPictureInfoFn get_picture_info = nullptr;
    SpiGetPictureFn get_picture = nullptr;
    SpiConfigurationDlgFn configuration_dlg = nullptr;
    std::string file_name;
};

namespace {

constexpr const char* kRegistryKey = "Software\\Quenthar\\Susie\\Plug-in";
constexpr const char* kRegistryValue = "Path";
// The registry value is read into a buffer of this many bytes; a longer value does not fit.
constexpr size_t kRegistryValueBytes = 32000;
constexpr const char* kPluginPattern = "*.spi";

// A file name is handed to a plug-in in a zero-filled buffer of 260 bytes; one byte more keeps a
// name of exactly 260 bytes terminated. The same buffer takes GetPluginInfo's answers, so that a
// plug-in that fills all 260 bytes still leaves a terminated text.
constexpr size_t kNameBytes = SusiePluginHost::kLongestPath;
using NameBuffer = std::array<char, kNameBytes + 1>;

// A plug-in that never stops answering would keep the start-up in a loop; no real one declares
// anywhere near this many patterns.
constexpr int32_t kMaxPatternNumber = 2 * 512;

constexpr const char* kTooManyPlugins = "読み込めるSusieプラグインの最大数に達しました";
constexpr const char* kPluginInitFailed = "Susieプラグインの初期化に失敗しました\n";
constexpr const char* kOthersMayWrite = "他のユーザーが書き換えられるためSusieプラグインを読み込みません\n";
constexpr const char* kInstalledPluginFolder = "/../lib/tessavo/plugins";

// False for a path longer than the buffer: such a path is never handed to a plug-in.
bool NameForPlugin(const std::string& path, NameBuffer& buffer) {
    buffer.fill('\0');
    if (path.size() > kNameBytes) return false;
    std::memcpy(buffer.data(), path.data(), path.size());
    return true;
}

// The first bytes of the file, zero-filled past what could be read (all zero when it cannot be
// opened at all).
void ReadHead(const std::string& path, std::array<uint8_t, SPI_HEAD_BYTES>& head) {
    head.fill(0);
    const platform::FileStream file = platform::OpenForReading(path);
    if (!file) return;
    size_t filled = 0;
    while (filled < head.size()) {
        const size_t got = std::fread(head.data() + filled, 1, head.size() - filled, file.get());
        if (got == 0) break;
        filled += got;
    }
}

template <typename Function>
Function Lookup(const platform::DynamicLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.Symbol(name));
}

// A FIFO, a device or a folder: something that exists but is no file to hand a plug-in.
bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

struct HeapBlockFree {
    void operator()(void* block) const { platform::FreeHeapBlock(block); }
};
using HeapBlock = std::unique_ptr<void, HeapBlockFree>;

}  // namespace

SusiePluginHost::SusiePluginHost(platform::MessageBoxes& messages) : messages_(messages) {}

SusiePluginHost::~SusiePluginHost() { UnloadPlugins(); }

std::string ProgramPluginFolder() {
    const std::string folder = platform::ExecutableFolder();
    if (folder.empty()) return {};
    const std::string installed = folder + kInstalledPluginFolder;
    struct stat info {};
    if (stat(installed.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        char resolved[PATH_MAX];
        return realpath(installed.c_str(), resolved) ? std::string(resolved) : installed;
    }
    return folder;
}

void SusiePluginHost::LoadPlugins(std::string& patterns, const PluginFolders& folders) {
    if (folders.search_registry) {
        const std::optional<std::string> folder = platform::ReadUserRegistryValue(kRegistryKey, kRegistryValue);
        if (folder && folder->size() < kRegistryValueBytes) ScanFolder(*folder, patterns);
    }
    if (!folders.program_folder.empty()) ScanFolder(folders.program_folder, patterns);
}

bool SusiePluginHost::Trusted(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    // As ssh refuses a key that others could have changed: a plug-in is code that will run.
    const bool others_may_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool foreign_owner = info.st_uid != 0 && info.st_uid != geteuid();
    if (!others_may_write && !foreign_owner) return true;
    messages_.Show({kOthersMayWrite + path, platform::kAppTitle, platform::kErrorStyle});
    return false;
}

void SusiePluginHost::ScanFolder(const std::string& folder, std::string& patterns) {
    platform::DirectoryReader reader(folder);
    if (!reader.IsOpen()) return;
    bool folder_checked = false;
    std::vector<std::string> names;
    platform::DirectoryEntry entry;
    while (reader.Next(entry)) {
        if (platform::PathMatchSpec(entry.name, kPluginPattern)) names.push_back(entry.name);
    }
    // readdir's order follows the file system's hashing; the names' order makes the load order,
    // and so which plug-in decodes a file first, the same on every machine.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // One plug-in file name is loaded once, from the first folder that has it.
        const bool loaded_already = std::any_of(plugins_.begin(), plugins_.end(),
                                                [&](const auto& plugin) { return plugin->file_name == name; });
        if (loaded_already) continue;
        if (!folder_checked) {
            if (!Trusted(folder)) return;
            folder_checked = true;
        }
        if (Count() >= kMaxPlugins) {
            messages_.Show({kTooManyPlugins, platform::kAppTitle, platform::kWarningStyle});
            return;
        }
        const std::string path = folder + "/" + name;
        if (!Trusted(path)) continue;
        LoadOne(path, name, patterns);
    }
}

void SusiePluginHost::LoadOne(const std::string& path, const std::string& name, std::string& patterns) {
    auto plugin = std::make_unique<Plugin>();
    if (!plugin->library.Open(path)) {
        messages_.Show({kPluginInitFailed + path, platform::kAppTitle, platform::kErrorStyle});
        return;
    }
    const platform::DynamicLibrary& library = plugin->library;
    plugin->get_plugin_info = Lookup<SpiGetPluginInfoFn>(library, "GetPluginInfo");
    plugin->is_supported = Lookup<SpiIsSupportedFn>(library, "IsSupported");
    plugin->get_picture_info = Lookup<SpiGetPictureInfoFn>(library, "GetPictureInfo");
    plugin->get_picture = Lookup<SpiGetPictureFn>(library, "GetPicture");
    plugin->configuration_dlg = Lookup<SpiConfigurationDlgFn>(library, "ConfigurationDlg");
    // Archive plug-ins and libraries that are no plug-in at all are let go without a word.
    if (!plugin->get_plugin_info || !plugin->is_supported || !plugin->get_picture) return;

    NameBuffer answer{};
    plugin->get_plugin_info(SPI_INFO_VERSION, answer.data(), static_cast<int32_t>(kNameBytes));
    if (std::strcmp(answer.data(), "00IN") != 0) return;

    std::string declared;
    for (int32_t number = SPI_INFO_FIRST_PATTERN; number <= kMaxPatternNumber; number += 2) {
        answer.fill('\0');
        if (plugin->get_plugin_info(number, answer.data(), static_cast<int32_t>(kNameBytes)) == 0) break;
        declared += answer.data();
        declared += ';';
    }
    patterns += declared;
    plugin->file_name = name;
    plugins_.push_back(std::move(plugin));
}

bool SusiePluginHost::AnyPluginSupports(const std::string& path) const {
    // A plug-in opens the file itself: a FIFO or a device would hold it forever.
    if (IsSpecialFile(path)) return false;
    bool supported = false;
    for (const auto& plugin : plugins_) {
        NameBuffer name;
        if (!NameForPlugin(path, name)) continue;
        // Read anew for every plug-in: one that wrote into the buffer must not mislead the next.
        std::array<uint8_t, SPI_HEAD_BYTES> head;
        ReadHead(path, head);
        if (plugin->is_supported(name.data(), head.data()) != 0) supported = true;
    }
    return supported;
}

std::optional<platform::Bitmap> SusiePluginHost::DecodeWithPlugins(const std::string& path, uint64_t max_pixels,
                                                                   std::optional<PictureSize>* too_large) const {
    if (IsSpecialFile(path)) return std::nullopt;
    // IsSupported is not asked: a plug-in may read files it does not claim, and the first one
    // whose GetPicture succeeds wins.
    for (const auto& plugin : plugins_) {
        NameBuffer name;
        if (!NameForPlugin(path, name)) continue;
        if (plugin->get_picture_info) {
            // The picture's size from its header, before the plug-in allocates anything for it.
            SpiPictureInfo facts{};
            const int32_t answer = plugin->get_picture_info(name.data(), 0, SPI_INPUT_FILE, &facts);
            if (facts.info_text) platform::FreeHeapBlock(facts.info_text);
            if (answer == SPI_SUCCESS && facts.width > 0 && facts.height > 0 &&
                uint64_t(uint32_t(facts.width)) * uint32_t(facts.height) > max_pixels) {
                if (too_large) *too_large = PictureSize{uint32_t(facts.width), uint32_t(facts.height)};
                continue;
            }
        }
        void* info = nullptr;
        void* bits = nullptr;
        const int32_t result = plugin->get_picture(name.data(), 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0);
        if (result != SPI_SUCCESS) continue;
        const HeapBlock info_block(info);
        const HeapBlock bits_block(bits);
        std::optional<platform::Bitmap> bitmap =
            DibToDisplayBitmap(static_cast<const uint8_t*>(info), platform::HeapBlockBytes(info),
                               static_cast<const uint8_t*>(bits), platform::HeapBlockBytes(bits), max_pixels);
        if (bitmap) return bitmap;
        const std::optional<DibSize> size =
            DibPictureSize(static_cast<const uint8_t*>(info), platform::HeapBlockBytes(info));
        if (too_large && size && uint64_t{size->width} * size->height > max_pixels) {
            *too_large = PictureSize{size->width, size->height};
        }
    }
    return std::nullopt;
}

void SusiePluginHost::UnloadPlugins() { plugins_.clear(); }

int SusiePluginHost::Count() const { return static_cast<int>(plugins_.size()); }

const std::string& SusiePluginHost::FileName(int slot) const {
    static const std::string none;
    if (slot < 0 || slot >= Count()) return none;
    return plugins_[static_cast<size_t>(slot)]->file_name;
}

bool SusiePluginHost::HasConfigurationDlg(int slot) const {
    if (slot < 0 || slot >= Count()) return false;
    return plugins_[static_cast<size_t>(slot)]->configuration_dlg != nullptr;
}

void SusiePluginHost::ConfigurationDlg(int slot, uintptr_t parent, int32_t function) const {
    if (!HasConfigurationDlg(slot)) return;
    plugins_[static_cast<size_t>(slot)]->configuration_dlg(parent, function);
}

}  // namespace inputs
