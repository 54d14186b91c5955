#pragma once
// Fixtures of the image-source tests: the folders the host scans (a registry folder named in a
// registry file of our own, and the current directory), the plug-ins built for the tests, files
// of the test plug-ins' format, and a look at 32-bit bitmaps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/dynamic_library.h"
#include "inputs/susie/spi.h"
#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace inputstest {

// Plug-ins built by the test build (see test_plugin.cpp for what each variant does).
inline const std::string kReaderPlugin = TESSAVO_TEST_PLUGIN_READER;
inline const std::string kNoConfigPlugin = TESSAVO_TEST_PLUGIN_NOCONFIG;
inline const std::string kArchivePlugin = TESSAVO_TEST_PLUGIN_ARCHIVE;
inline const std::string kClaimAllPlugin = TESSAVO_TEST_PLUGIN_CLAIMALL;
inline const std::string kTwoPatternPlugin = TESSAVO_TEST_PLUGIN_TWOPATTERNS;
inline const std::string kInvertingPlugin = TESSAVO_TEST_PLUGIN_INVERTING;
inline const std::string kNoGetPicturePlugin = TESSAVO_TEST_PLUGIN_NOGETPICTURE;
inline const std::string kHoldingPlugin = TESSAVO_TEST_PLUGIN_HOLDING;
inline const std::string kFaultyPlugin = TESSAVO_TEST_PLUGIN_FAULTY;
inline const std::string kSlowPlugin = TESSAVO_TEST_PLUGIN_SLOW;
// The plug-ins we ship.
inline const std::string kBmpPlugin = TESSAVO_IFBMP_PLUGIN;
inline const std::string kPngPlugin = TESSAVO_IFPNG_PLUGIN;

using testsupport::PluginFolders;
using testsupport::ScopedCurrentDirectory;
using testsupport::ScopedEnvironment;

// A file of the test format carrying the two blocks as they are; nullopt for a null block.
std::vector<uint8_t> TestFormatFile(const std::optional<std::vector<uint8_t>>& info,
                                    const std::optional<std::vector<uint8_t>>& bits);

// A BITMAPINFOHEADER (40 bytes unless `header_bytes` says otherwise) followed by `palette`
// (blue, green, red, 0 per entry).
struct InfoHeader {
    uint32_t header_bytes = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bit_count = 32;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
};
std::vector<uint8_t> InfoBlock(const InfoHeader& header);

// Reads back what a test plug-in was handed, from the files it keeps beside its installed file
// (the plug-in runs in the host's helper process).
class PluginProbe {
public:
    explicit PluginProbe(const std::string& installed_path);
    std::string LastName() const;
    std::array<uint8_t, 2048> LastHead() const;
    int IsSupportedCalls() const;
    int GetPictureCalls() const;
    // The entry points asked, in order ("IsSupported", "GetPicture", "Configuration").
    std::vector<std::string> Calls() const;
    // Whether a call ever came while another was under way.
    bool EverConcurrent() const;
    // The process the last call ran in (0: none yet).
    int LastProcess() const;
    // What the misbehaving plug-in's "fds" deed noted: each open descriptor and what it leads to.
    std::vector<std::pair<int, std::string>> Descriptors() const;
    std::pair<uintptr_t, int32_t> LastConfiguration() const;
    // The holding plug-in's pictures: while held, its GetPicture waits (on whatever thread or
    // process calls it) until they are let go.
    void HoldPictures(bool hold) const;
    int PicturesWaiting() const;

private:
    // The lines of the call record, each split at its tabs.
    std::vector<std::vector<std::string>> Lines() const;
    std::string path_;
};

// Files of the misbehaving test plug-in's format: in `entry_point` ("IsSupported" or
// "GetPicture") it does `deed`: "segv", "abort", "exit", "hang", "spin" or "fds" (see test_plugin.cpp).
std::vector<uint8_t> FaultFile(const std::string& entry_point, const std::string& deed);

// A plug-in called straight through its entry points, as a host other than ours might.
class DirectPlugin {
public:
    explicit DirectPlugin(const std::string& path);
    std::string Info(int32_t number) const;
    bool IsSupported(const std::vector<uint8_t>& file) const;
    // GetPicture on the bytes in memory. On success the blocks are checked (a 40-byte header of
    // 24 bits per pixel, bottom-up, and a bits block that holds every row) and freed.
    int32_t DecodeMemory(const std::vector<uint8_t>& bytes) const;
    int32_t DecodeFile(const std::string& path, intptr_t offset = 0) const;
    int32_t PictureInfo(const std::vector<uint8_t>& bytes, SpiPictureInfo& info) const;

private:
    int32_t Check(int32_t result, void* info, void* bits) const;

    platform::DynamicLibrary library_;
    SpiGetPluginInfoFn get_plugin_info_ = nullptr;
    SpiIsSupportedFn is_supported_ = nullptr;
    SpiGetPictureInfoFn get_picture_info_ = nullptr;
    SpiGetPictureFn get_picture_ = nullptr;
};

// Pixel (x, y), y counted from the top, of a 32-bit bottom-up bitmap, as red, green, blue.
std::array<uint8_t, 3> PixelAt(const platform::Bitmap& bitmap, uint32_t x, uint32_t y);

}  // namespace inputstest
