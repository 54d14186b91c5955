#include "inputs/susie/plugin_host.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "inputs/susie/dib_conversion.h"
#include "inputs/susie/helper_protocol.h"
#include "inputs/susie/plugin_messages.h"
#include "inputs/susie/plugin_process.h"
#include "inputs/susie/spi.h"
#include "platform/directory.h"
#include "platform/executable.h"
#include "platform/file_stream.h"
#include "platform/registry.h"

namespace inputs {

struct SusiePluginHost::Plugin {
    Plugin(const std::string& path, const PluginCalls& how)
        : process(how.helper, path, how.answer_limit, how.stop_grace) {}

    std::string file_name;
    bool has_configuration = false;
    // One call at a time, from whichever thread: plug-ins are written for a host that never
    // calls them at the same time.
    std::mutex calls;
    PluginProcess process;
};

namespace {

constexpr const char* kRegistryKey = "Software\\Quenthar\\Susie\\Plug-in";
constexpr const char* kRegistryValue = "Path";
// The registry value is read into a buffer of this many bytes; a longer value does not fit.
constexpr size_t kRegistryValueBytes = 32000;
constexpr const char* kPluginPattern = "*.spi";
constexpr const char* kInstalledFolder = "/../lib/tessavo";
constexpr const char* kHelperName = "/tessavo-plugin-host";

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

// A FIFO, a device or a folder: something that exists but is no file to hand a plug-in.
bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A picture's memory file from the helper, mapped for reading. Only a sealed file is taken: one
// that the helper could still cut short would end this process with SIGBUS while it reads.
class PictureMapping {
public:
    PictureMapping(int fd, const helper::Reply& reply) {
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return;
        const int seals = fcntl(fd, F_GET_SEALS);
        constexpr int kNeeded = F_SEAL_SHRINK | F_SEAL_WRITE;
        if (seals < 0 || (seals & kNeeded) != kNeeded) return;
        const std::optional<helper::BlockPlacement> placement = helper::PlaceBlocks(reply, uint64_t(info.st_size));
        if (!placement) return;
        placement_ = *placement;
        bytes_ = static_cast<size_t>(info.st_size);
        if (bytes_ > 0) {
            // Its pages mapped at once rather than a fault at a time as the conversion reads them.
            void* at = mmap(nullptr, bytes_, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
            if (at == MAP_FAILED) return;
            base_ = static_cast<const uint8_t*>(at);
        }
        ok_ = true;
    }
    ~PictureMapping() {
        if (base_) munmap(const_cast<uint8_t*>(base_), bytes_);
    }
    PictureMapping(const PictureMapping&) = delete;
    PictureMapping& operator=(const PictureMapping&) = delete;

    bool Ok() const { return ok_; }
    const uint8_t* Info() const { return placement_.info_bytes ? base_ : nullptr; }
    size_t InfoBytes() const { return static_cast<size_t>(placement_.info_bytes); }
    const uint8_t* Bits() const { return placement_.bits_bytes ? base_ + placement_.bits_offset : nullptr; }
    size_t BitsBytes() const { return static_cast<size_t>(placement_.bits_bytes); }

private:
    const uint8_t* base_ = nullptr;
    size_t bytes_ = 0;
    helper::BlockPlacement placement_;
    bool ok_ = false;
};

}  // namespace

SusiePluginHost::SusiePluginHost(engine::Reports& reports, PluginCalls calls)
    : reports_(reports), calls_(std::move(calls)) {
    if (calls_.helper.empty()) calls_.helper = ProgramPluginHelper();
}

SusiePluginHost::~SusiePluginHost() { UnloadPlugins(); }

std::string ProgramPluginFolder() {
    const std::string folder = platform::ExecutableFolder();
    if (folder.empty()) return {};
    const std::string installed = folder + kInstalledFolder + "/plugins";
    if (IsFolder(installed)) return Resolved(installed);
    return folder;
}

std::string ProgramPluginHelper() {
    const std::string folder = platform::ExecutableFolder();
    if (folder.empty()) return {};
    const std::string installed = folder + kInstalledFolder;
    if (IsFolder(installed)) return Resolved(installed) + kHelperName;
    return folder + kHelperName;
}

std::string SusiePluginHost::LoadPlugins(const PluginFolders& folders) {
    std::string patterns;
    if (folders.search_registry) {
        const std::optional<std::string> folder = platform::ReadUserRegistryValue(kRegistryKey, kRegistryValue);
        if (folder && !folder->empty() && folder->size() < kRegistryValueBytes) {
            // A relative folder would be taken from wherever the program was started, and a
            // library lying there would run; "~" means nothing but itself here.
            if (folder->front() != '/') {
                reports_.Tell(PluginReport(engine::Reason::plugin_folder_relative, *folder));
            } else if (!ScanFolder(*folder, patterns)) {
                return patterns;
            }
        }
    }
    if (!folders.program_folder.empty()) ScanFolder(folders.program_folder, patterns);
    return patterns;
}

bool SusiePluginHost::Trusted(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    // As ssh refuses a key that others could have changed: a plug-in is code that will run.
    const bool others_may_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool foreign_owner = info.st_uid != 0 && info.st_uid != geteuid();
    if (!others_may_write && !foreign_owner) return true;
    reports_.Tell(PluginReport(engine::Reason::plugin_others_may_write, path));
    return false;
}

bool SusiePluginHost::ScanFolder(const std::string& folder, std::string& patterns) {
    platform::DirectoryReader reader(folder);
    if (!reader.IsOpen()) return true;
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
            if (!Trusted(folder)) return true;
            folder_checked = true;
        }
        if (Count() >= kMaxPlugins) {
            reports_.Tell(PluginReport(engine::Reason::too_many_plugins, {}));
            return true;
        }
        const std::string path = folder + "/" + name;
        // A FIFO, a device or a folder named like a plug-in is passed over without a word; the
        // helper checks the file it opens once more.
        if (IsSpecialFile(path)) continue;
        if (!Trusted(path)) continue;
        if (!LoadOne(path, name, patterns)) return false;
    }
    return true;
}

bool SusiePluginHost::LoadOne(const std::string& path, const std::string& name, std::string& patterns) {
    auto plugin = std::make_unique<Plugin>(path, calls_);
    const PluginProcess::Answer answer = plugin->process.Start();
    if (plugin->process.HelperMissing()) {
        reports_.Tell(PluginReport(engine::Reason::plugin_helper_not_started, calls_.helper));
        return false;
    }
    if (answer.failure) {
        reports_.Tell(PluginReport(engine::Reason::plugin_init_failed, path));
        return true;
    }
    switch (answer.reply.load) {
        case helper::LoadResult::Loaded:
            break;
        case helper::LoadResult::LoaderRefused:
            reports_.Tell(PluginReport(engine::Reason::plugin_init_failed, path));
            return true;
        case helper::LoadResult::NotAFile:
        case helper::LoadResult::NotAPlugin:
            // Archive plug-ins and libraries that are no plug-in at all are let go without a word.
            return true;
    }
    patterns += answer.reply.patterns;
    plugin->file_name = name;
    plugin->has_configuration = answer.reply.has_configuration;
    plugins_.push_back(std::move(plugin));
    return true;
}

bool SusiePluginHost::AnyPluginSupports(const std::string& path) const {
    // A plug-in opens the file itself: a FIFO or a device would hold it forever.
    if (plugins_.empty() || IsSpecialFile(path) || path.size() > kLongestPath) return false;
    helper::Request request;
    request.kind = helper::RequestKind::IsSupported;
    request.path = path;
    ReadHead(path, request.head);
    bool supported = false;
    for (const auto& plugin : plugins_) {
        PluginProcess::Answer answer;
        {
            const std::lock_guard lock(plugin->calls);
            answer = plugin->process.Call(request, calls_.answer_limit, {});
        }
        if (answer.failure) {
            reports_.Tell(PluginFailureReport(*answer.failure, path));
            continue;
        }
        if (answer.reply.answer != 0) supported = true;
    }
    return supported;
}

SusiePluginHost::Decoding SusiePluginHost::DecodeWithPlugins(const std::string& path, uint64_t max_pixels,
                                                             std::stop_token stop) const {
    Decoding decoding;
    if (plugins_.empty() || IsSpecialFile(path) || path.size() > kLongestPath) return decoding;
    helper::Request request;
    request.kind = helper::RequestKind::Decode;
    request.path = path;
    request.max_pixels = max_pixels;
    ReadHead(path, request.head);
    for (const auto& plugin : plugins_) {
        PluginProcess::Answer answer;
        {
            const std::lock_guard lock(plugin->calls);
            answer = plugin->process.Call(request, calls_.picture_limit, stop);
        }
        if (answer.failure) {
            if (answer.failure->kind == PluginFailure::Kind::Stopped) {
                decoding.stopped = true;
            } else {
                decoding.failure = std::move(answer.failure);
            }
            return decoding;
        }
        const helper::Reply& reply = answer.reply;
        switch (reply.decode) {
            case helper::DecodeResult::NotClaimed:
                continue;
            case helper::DecodeResult::TooLarge:
                decoding.too_large = PictureSize{reply.width, reply.height};
                continue;
            case helper::DecodeResult::Failed:
                if (reply.code == SPI_ABORTED && stop.stop_requested()) {
                    decoding.stopped = true;
                    return decoding;
                }
                if (reply.code == SPI_NO_MEMORY && !decoding.out_of_memory) {
                    decoding.out_of_memory = plugin->process.PluginPath();
                }
                continue;
            case helper::DecodeResult::Picture:
                break;
        }
        const PictureMapping blocks(answer.picture.Get(), reply);
        if (!blocks.Ok()) {
            // Our helper seals what it sends and places it as it says; a file that is otherwise
            // came from something else at work in that process.
            const std::lock_guard lock(plugin->calls);
            plugin->process.End();
            decoding.failure = PluginFailure{PluginFailure::Kind::BadAnswer, 0, plugin->process.PluginPath()};
            return decoding;
        }
        decoding.bitmap = DibToDisplayBitmap(blocks.Info(), blocks.InfoBytes(), blocks.Bits(), blocks.BitsBytes(), max_pixels);
        if (decoding.bitmap) return decoding;
        const std::optional<DibSize> size = DibPictureSize(blocks.Info(), blocks.InfoBytes());
        if (size && uint64_t{size->width} * size->height > max_pixels) {
            decoding.too_large = PictureSize{size->width, size->height};
        }
    }
    return decoding;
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
    return plugins_[static_cast<size_t>(slot)]->has_configuration;
}

std::optional<PluginFailure> SusiePluginHost::ConfigurationDlg(int slot, uintptr_t parent, int32_t function) const {
    if (!HasConfigurationDlg(slot)) return std::nullopt;
    Plugin& plugin = *plugins_[static_cast<size_t>(slot)];
    helper::Request request;
    request.kind = helper::RequestKind::Configure;
    request.parent = parent;
    request.function = function;
    const std::lock_guard lock(plugin.calls);
    return plugin.process.Call(request, PluginProcess::kNoLimit, {}).failure;
}

}  // namespace inputs
