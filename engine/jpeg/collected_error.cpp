#include "engine/jpeg/collected_error.h"

namespace engine {
namespace {

[[noreturn]] void KeepMessageAndJump(j_common_ptr cinfo) {
    CollectedError* error = reinterpret_cast<CollectedError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->recovery, 1);
}

// Worker threads must not write to the terminal; nothing libjpeg merely notes is needed.
void IgnoreMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallCollectedError(CollectedError* error) {
    error->message[0] = '\0';
    jpeg_error_mgr* manager = jpeg_std_error(&error->manager);
    manager->error_exit = KeepMessageAndJump;
    manager->output_message = IgnoreMessage;
    return manager;
}

void RaiseJpegError(j_common_ptr cinfo, int code) {
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
    // error_exit never returns; this keeps the promise of [[noreturn]] should it ever do so.
    std::longjmp(reinterpret_cast<CollectedError*>(cinfo->err)->recovery, 1);
}

}  // namespace engine
