#include "inputs/susie/helper/plugin_server.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/heap_block.h"

namespace inputs::helper {
namespace {

// A file name is handed to a plug-in in a zero-filled buffer of 260 bytes; one byte more keeps a
// name of exactly 260 bytes terminated. The same buffer takes GetPluginInfo's answers, so that a
// plug-in that fills all 260 bytes still leaves a terminated text.
using NameBuffer = std::array<char, kMaxPathBytes + 1>;

// A plug-in that never stops answering would keep the loading in a loop; no real one declares
// anywhere near this many patterns.
constexpr int32_t kMaxPatternNumber = 2 * 512;

const ControlPage* g_control = nullptr;

// The progress callback handed to GetPicture: non-zero asks the plug-in to stop.
int32_t AskedToStop(int32_t /*done*/, int32_t /*total*/, intptr_t /*user*/) {
    return g_control && g_control->stop.load() != 0 ? 1 : 0;
}

void FillName(const std::string& path, NameBuffer& buffer) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), path.data(), std::min(path.size(), kMaxPathBytes));
}

template <typename Function>
Function Lookup(const platform::DynamicLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.Symbol(name));
}

struct HeapBlockFree {
    void operator()(void* block) const { platform::FreeHeapBlock(block); }
};
using HeapBlock = std::unique_ptr<void, HeapBlockFree>;

bool WriteAt(int fd, const void* data, size_t size, uint64_t offset) {
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = pwrite(fd, at, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
        size -= static_cast<size_t>(written);
        offset += static_cast<uint64_t>(written);
    }
    return true;
}

// The two blocks in a memory file that nobody can change or cut short any more: the host maps it,
// and a file that shrank under its mapping would end the host with SIGBUS.
UniqueFd PictureFile(const void* info, uint64_t info_bytes, const void* bits, uint64_t bits_bytes) {
    UniqueFd file(memfd_create("tessavo-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file) return {};
    const uint64_t bits_offset = BitsOffset(info_bytes);
    const off_t total = static_cast<off_t>(bits_offset + bits_bytes);
    // Its pages allocated at once: page by page as the writing goes, they cost several times the
    // copy itself.
    if (total > 0 && fallocate(file.Get(), 0, 0, total) != 0 && ftruncate(file.Get(), total) != 0) return {};
    if (!WriteAt(file.Get(), info, info_bytes, 0) || !WriteAt(file.Get(), bits, bits_bytes, bits_offset)) return {};
    if (fcntl(file.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return {};
    return file;
}

}  // namespace

PluginServer::PluginServer(const ControlPage* control) { g_control = control; }

std::optional<PluginServer::Outgoing> PluginServer::Handle(const Request& request) {
    if (request.kind == RequestKind::Load) {
        if (load_tried_) return std::nullopt;
        load_tried_ = true;
        return Outgoing{Load(request.path), {}};
    }
    if (!loaded_) return std::nullopt;
    Outgoing out;
    out.reply.kind = request.kind;
    switch (request.kind) {
        case RequestKind::IsSupported: {
            NameBuffer name;
            FillName(request.path, name);
            std::array<uint8_t, SPI_HEAD_BYTES> head = request.head;
            out.reply.answer = is_supported_(name.data(), head.data());
            break;
        }
        case RequestKind::Decode:
            return Decode(request);
        case RequestKind::Configure:
            out.reply.answer = configuration_dlg_
                                   ? configuration_dlg_(static_cast<uintptr_t>(request.parent), request.function)
                                   : SPI_NOT_IMPLEMENTED;
            break;
        case RequestKind::Load:
            break;
    }
    return out;
}

Reply PluginServer::Load(const std::string& path) {
    Reply reply;
    reply.kind = RequestKind::Load;
    // Opened without waiting, and loaded only when it is a regular file: a FIFO named like a
    // plug-in would hold dlopen for ever. Loading through /proc/self/fd loads the very file
    // checked, whatever happens to its name meanwhile.
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reply.load = LoadResult::NotAFile;
        return reply;
    }
    if (!library_.Open("/proc/self/fd/" + std::to_string(file.Get()))) {
        reply.load = LoadResult::LoaderRefused;
        reply.loader_error = library_.Error().substr(0, kMaxLoaderErrorBytes);
        return reply;
    }
    get_plugin_info_ = Lookup<SpiGetPluginInfoFn>(library_, "GetPluginInfo");
    is_supported_ = Lookup<SpiIsSupportedFn>(library_, "IsSupported");
    get_picture_info_ = Lookup<SpiGetPictureInfoFn>(library_, "GetPictureInfo");
    get_picture_ = Lookup<SpiGetPictureFn>(library_, "GetPicture");
    configuration_dlg_ = Lookup<SpiConfigurationDlgFn>(library_, "ConfigurationDlg");
    reply.load = LoadResult::NotAPlugin;
    // Archive plug-ins and libraries that are no plug-in at all are let go.
    if (!get_plugin_info_ || !is_supported_ || !get_picture_) return reply;
    NameBuffer answer{};
    get_plugin_info_(SPI_INFO_VERSION, answer.data(), static_cast<int32_t>(kMaxPathBytes));
    if (std::strcmp(answer.data(), "00IN") != 0) return reply;
    for (int32_t number = SPI_INFO_FIRST_PATTERN; number <= kMaxPatternNumber; number += 2) {
        answer.fill('\0');
        if (get_plugin_info_(number, answer.data(), static_cast<int32_t>(kMaxPathBytes)) == 0) break;
        const size_t length = std::strlen(answer.data());
        if (reply.patterns.size() + length + 1 > kMaxPatternBytes) break;
        reply.patterns.append(answer.data(), length);
        reply.patterns += ';';
    }
    reply.load = LoadResult::Loaded;
    reply.has_configuration = configuration_dlg_ != nullptr;
    loaded_ = true;
    return reply;
}

PluginServer::Outgoing PluginServer::Decode(const Request& request) {
    Outgoing out;
    Reply& reply = out.reply;
    reply.kind = RequestKind::Decode;
    NameBuffer name;
    FillName(request.path, name);
    // Asked first, as plug-ins of this interface expect: some set themselves up for the file there.
    std::array<uint8_t, SPI_HEAD_BYTES> head = request.head;
    if (is_supported_(name.data(), head.data()) == 0) {
        reply.decode = DecodeResult::NotClaimed;
        return out;
    }
    if (get_picture_info_) {
        // The picture's size from its header, before the plug-in allocates anything for it.
        FillName(request.path, name);
        SpiPictureInfo facts{};
        const int32_t answer = get_picture_info_(name.data(), 0, SPI_INPUT_FILE, &facts);
        if (facts.info_text) platform::FreeHeapBlock(facts.info_text);
        if (answer == SPI_SUCCESS && facts.width > 0 && facts.height > 0 &&
            uint64_t(uint32_t(facts.width)) * uint32_t(facts.height) > request.max_pixels) {
            reply.decode = DecodeResult::TooLarge;
            reply.width = uint32_t(facts.width);
            reply.height = uint32_t(facts.height);
            return out;
        }
    }
    FillName(request.path, name);
    void* info = nullptr;
    void* bits = nullptr;
    reply.code = get_picture_(name.data(), 0, SPI_INPUT_FILE, &info, &bits, AskedToStop, 0);
    if (reply.code != SPI_SUCCESS) {
        reply.decode = DecodeResult::Failed;
        return out;
    }
    const HeapBlock info_block(info);
    const HeapBlock bits_block(bits);
    reply.info_bytes = platform::HeapBlockBytes(info);
    reply.bits_bytes = platform::HeapBlockBytes(bits);
    out.picture = PictureFile(info, reply.info_bytes, bits, reply.bits_bytes);
    if (!out.picture) {
        reply = Reply{};
        reply.kind = RequestKind::Decode;
        reply.decode = DecodeResult::Failed;
        reply.code = SPI_NO_MEMORY;
        return out;
    }
    reply.decode = DecodeResult::Picture;
    return out;
}

}  // namespace inputs::helper
