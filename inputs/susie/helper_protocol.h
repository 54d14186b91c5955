#pragma once
// What the plug-in host and tessavo-plugin-host, the helper process that runs one plug-in, say to
// each other. Each message is one packet of a SOCK_SEQPACKET socket pair; a decoded picture travels
// beside its answer as a sealed memory file whose descriptor the packet carries. Each side takes
// the other's bytes as outside input: a packet is parsed whole, every length is checked against
// what arrived, and a packet with anything out of place is no message at all.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inputs/susie/spi.h"

namespace inputs::helper {

// The helper finds its socket and its control page on these descriptors.
inline constexpr int kSocketFd = 3;
inline constexpr int kControlFd = 4;

// No packet is larger: the socket's send buffer must take a whole one.
inline constexpr size_t kMaxPacketBytes = 96 * 1024;
// A path handed to a plug-in fits its 260-byte name buffer.
inline constexpr size_t kMaxPathBytes = 260;
// The patterns of one plug-in, each followed by ";".
inline constexpr size_t kMaxPatternBytes = 64 * 1024;
inline constexpr size_t kMaxLoaderErrorBytes = 1024;

// A page both processes map: the host asks a running call to stop by setting `stop`, which the
// progress callback it handed the plug-in then reports.
struct ControlPage {
    std::atomic<uint32_t> stop;
};
inline constexpr size_t kControlPageBytes = 4096;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the stop flag is shared between processes");

enum class RequestKind : uint32_t {
    Load = 1,         // the plug-in file at `path`: loaded once, before anything else
    IsSupported = 2,  // the picture at `path`, whose first bytes are `head`
    Decode = 3,       // IsSupported, then GetPictureInfo against `max_pixels`, then GetPicture
    Configure = 4,    // ConfigurationDlg(parent, function)
};

struct Request {
    RequestKind kind = RequestKind::Load;
    std::string path;
    std::array<uint8_t, SPI_HEAD_BYTES> head{};
    uint64_t max_pixels = 0;
    uint64_t parent = 0;
    int32_t function = 0;
};

enum class LoadResult : uint32_t {
    Loaded = 1,
    NotAFile = 2,       // a FIFO, a device, a folder, or nothing at all
    LoaderRefused = 3,  // dlopen's reason in `loader_error`
    NotAPlugin = 4,     // no import plug-in: an entry point missing, or GetPluginInfo(0) not "00IN"
};

enum class DecodeResult : uint32_t {
    NotClaimed = 1,  // IsSupported said no
    TooLarge = 2,    // GetPictureInfo told `width` x `height`, beyond the limit; not decoded
    Failed = 3,      // GetPicture's result in `code` (SPI_ABORTED when it was asked to stop)
    Picture = 4,     // the blocks are in the memory file the packet carries
};

struct Reply {
    RequestKind kind = RequestKind::Load;  // of the request answered
    // Load
    LoadResult load = LoadResult::NotAPlugin;
    bool has_configuration = false;
    std::string patterns;  // each followed by ";"
    std::string loader_error;
    // IsSupported, Configure
    int32_t answer = 0;
    // Decode
    DecodeResult decode = DecodeResult::Failed;
    int32_t code = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t info_bytes = 0;  // 0 for a null block
    uint64_t bits_bytes = 0;
};

std::vector<uint8_t> EncodeRequest(const Request& request);
std::optional<Request> ParseRequest(std::span<const uint8_t> packet);
std::vector<uint8_t> EncodeReply(const Reply& reply);
std::optional<Reply> ParseReply(std::span<const uint8_t> packet);

// Where the two blocks of a decoded picture lie in its memory file: the info block at its start,
// the bits block after it at the next multiple of 64 bytes.
struct BlockPlacement {
    uint64_t info_bytes = 0;
    uint64_t bits_offset = 0;
    uint64_t bits_bytes = 0;
};
uint64_t BitsOffset(uint64_t info_bytes);
// The placement of the blocks a Picture reply claims, when a file of `file_bytes` holds them.
std::optional<BlockPlacement> PlaceBlocks(const Reply& reply, uint64_t file_bytes);

}  // namespace inputs::helper
