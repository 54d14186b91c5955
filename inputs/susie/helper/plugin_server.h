#pragma once
// The inside of tessavo-plugin-host: one plug-in loaded from a regular file, and the host's
// requests answered by calling it. A decoded picture's blocks are copied into a sealed memory file
// that goes back with the reply, so that the host maps them instead of reading them through the
// socket, and the plug-in's own blocks are freed here, where they were allocated.

#include <optional>

#include "inputs/susie/helper_protocol.h"
#include "inputs/susie/spi.h"
#include "inputs/susie/unique_fd.h"
#include "platform/dynamic_library.h"

namespace inputs::helper {

class PluginServer {
public:
    // `control` is the page through which the host asks a decoding to stop.
    explicit PluginServer(const ControlPage* control);

    struct Outgoing {
        Reply reply;
        UniqueFd picture;
    };
    // None for a request that cannot come from the host (anything before a successful Load, or a
    // second Load): the helper then ends.
    std::optional<Outgoing> Handle(const Request& request);

private:
    Reply Load(const std::string& path);
    Outgoing Decode(const Request& request);

    platform::DynamicLibrary library_;
    bool loaded_ = false;
    bool load_tried_ = false;
    SpiGetPluginInfoFn get_plugin_info_ = nullptr;
    SpiIsSupportedFn is_supported_ = nullptr;
    SpiGetPictureInfoFn get_picture_info_ = nullptr;
    SpiGetPictureFn get_picture_ = nullptr;
    SpiConfigurationDlgFn configuration_dlg_ = nullptr;
};

}  // namespace inputs::helper
