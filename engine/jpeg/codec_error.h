#pragma once
// libjpeg's error manager with a recovery point. libjpeg reports a fatal error by calling
// error_exit, which must not return: CodecErrorExit keeps libjpeg's message and jumps back to
// the setjmp of the operation in progress, which then reports the message as its failure. Only
// plain C data may live in the frames it jumps over. Warnings keep libjpeg's own handling.

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace engine {

struct CodecError {
    jpeg_error_mgr manager;  // first, so libjpeg's error pointer is the whole record
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// jpeg_std_error with error_exit replaced by CodecErrorExit; returns the manager for cinfo.err.
jpeg_error_mgr* InstallCodecErrorExit(CodecError* error);

// Keeps libjpeg's message of `cinfo` in its CodecError, then jumps to the recovery point.
[[noreturn]] void CodecErrorExit(j_common_ptr cinfo);

}  // namespace engine
