#pragma once
// A libjpeg error manager for work that must stay silent: the message of a fatal error is kept
// for the caller instead of being shown, warnings and traces are dropped, and the error jumps
// back to the recovery point of the operation in progress. Only plain C data may live in the
// frames that the jump leaves.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace engine {

struct CollectedError {
    jpeg_error_mgr manager;  // first, so that cinfo->err is the whole record
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// jpeg_std_error with the exit and output replaced; returns the manager for cinfo->err.
jpeg_error_mgr* InstallCollectedError(CollectedError* error);

// Raises libjpeg's own error `code` on `cinfo`, as libjpeg's ERREXIT does.
[[noreturn]] void RaiseJpegError(j_common_ptr cinfo, int code);

}  // namespace engine
