#pragma once
// libjpeg's error manager with a recovery point. libjpeg reports a fatal error by calling
// error_exit, which must not return: CoreErrorExit shows libjpeg's message and jumps back to the
// setjmp of the operation in progress. Only plain C data may live in the frames it jumps over.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace engine {

inline constexpr const char* kCoreErrorTitle = "Tessavo Core Error";

struct CodecError {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

// jpeg_std_error with error_exit replaced by CoreErrorExit; returns the manager for cinfo.err.
jpeg_error_mgr* InstallCoreErrorExit(CodecError* error);

// Shows libjpeg's message of `cinfo` in the "Tessavo Core Error" box (no owner, error icon,
// topmost), then jumps to the recovery point of its CodecError.
[[noreturn]] void CoreErrorExit(j_common_ptr cinfo);

}  // namespace engine
