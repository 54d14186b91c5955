#include "engine/jpeg/collected_error.h"

#include <jerror.h>

namespace engine {
namespace {

[[noreturn]] void KeepMessageAndJump(j_common_ptr cinfo) {
    CollectedError* error = reinterpret_cast<CollectedError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->recovery, kLibraryError);
}

// Worker threads must not write to the terminal; nothing libjpeg merely notes is needed.
void IgnoreMessage(j_common_ptr) {}

// Warnings that say nothing about the picture's data.
bool Harmless(int code) { return code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC; }

// A warning of damaged data ends the decoding at once: a file cut short, corrupt entropy data,
// a broken progression. Traces (levels above 0) are dropped.
void EndOnDamage(j_common_ptr cinfo, int level) {
    if (level >= 0 || Harmless(cinfo->err->msg_code)) return;
    CollectedError* error = reinterpret_cast<CollectedError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->recovery, kDamagedData);
}

}  // namespace

jpeg_error_mgr* InstallCollectedError(CollectedError* error, Warnings warnings) {
    error->message[0] = '\0';
    jpeg_error_mgr* manager = jpeg_std_error(&error->manager);
    manager->error_exit = KeepMessageAndJump;
    manager->output_message = IgnoreMessage;
    if (warnings == Warnings::DamageIsAnError) manager->emit_message = EndOnDamage;
    return manager;
}

void RaiseJpegError(j_common_ptr cinfo, int code) {
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
    // error_exit never returns; this keeps the promise of [[noreturn]] should it ever do so.
    std::longjmp(reinterpret_cast<CollectedError*>(cinfo->err)->recovery, kLibraryError);
}

}  // namespace engine
