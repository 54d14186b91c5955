#include "engine/jpeg/codec_error.h"

#include <string>

#include "platform/message_box.h"

namespace engine {
namespace {

// Kept out of CoreErrorExit so that the strings it builds are gone before the jump.
[[gnu::noinline]] void ShowCoreError(const char* text) {
    platform::ShowMessage(platform::WindowHandle{}, text, kCoreErrorTitle,
                          {platform::MessageIcon::Error, platform::MessageButtons::Ok, true});
}

}  // namespace

jpeg_error_mgr* InstallCoreErrorExit(CodecError* error) {
    jpeg_error_mgr* manager = jpeg_std_error(&error->manager);
    manager->error_exit = CoreErrorExit;
    return manager;
}

void CoreErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    ShowCoreError(text);
    // The manager is the first member, so the error pointer is the CodecError itself.
    CodecError* error = reinterpret_cast<CodecError*>(cinfo->err);
    std::longjmp(error->recovery, 1);
}

}  // namespace engine
