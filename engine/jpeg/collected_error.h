#pragma once
// A libjpeg error manager for work that must stay silent: the message of a fatal error is kept
// for the caller instead of being shown, traces are dropped, and the error jumps back to the
// recovery point of the operation in progress. Only plain C data may live in the frames that the
// jump leaves. A decoding may also ask that warnings of damaged data end it (a picture with a
// grey lower half must not become a "good" output).

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace engine {

// The values setjmp returns at the recovery point: libjpeg's own errors, and damaged data when
// warnings are errors. Other users may define further values from kFirstFreeJump on.
inline constexpr int kLibraryError = 1;
inline constexpr int kDamagedData = 5;
inline constexpr int kFirstFreeJump = 6;

struct CollectedError {
    jpeg_error_mgr manager;  // first, so that cinfo->err is the whole record
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

enum class Warnings { Ignored, DamageIsAnError };

// jpeg_std_error with the exit and output replaced; returns the manager for cinfo->err.
jpeg_error_mgr* InstallCollectedError(CollectedError* error, Warnings warnings = Warnings::Ignored);

// Raises libjpeg's own error `code` on `cinfo`, as libjpeg's ERREXIT does.
[[noreturn]] void RaiseJpegError(j_common_ptr cinfo, int code);

}  // namespace engine
