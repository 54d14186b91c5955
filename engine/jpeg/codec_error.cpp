/*
 * Installs libjpeg's standard error manager with a fatal-error exit that formats libjpeg's message
 * into the CodecError record and jumps to its recovery point.
 */
#include "engine/jpeg/codec_error.h"

namespace engine {

jpeg_error_mgr* InstallCodecErrorExit(CodecError* error) {
    error->message[0] = '\0';
    jpeg_error_mgr* manager = jpeg_std_error(&error->manager);
    manager->error_exit = CodecErrorExit;
    return manager;
}

void CodecErrorExit(j_common_ptr cinfo) {
    CodecError* error = reinterpret_cast<CodecError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->recovery, 1);
}

}  // namespace engine
