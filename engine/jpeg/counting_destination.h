#pragma once
// A libjpeg destination that keeps no stream, only its length: the bytes go to a small area of
// the compress object's own that is written over again and again. Trials that only measure use
// it, so they need no buffer of the picture's size and share nothing with one another.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace engine {

// Installs the destination on a compress object (from its permanent pool). Call inside the
// operation's recovery region: the allocation may raise a libjpeg error.
void UseCountingDestination(j_compress_ptr cinfo);

// The length of the complete stream after jpeg_finish_compress.
uint64_t CountedStreamLength(j_compress_ptr cinfo);

}  // namespace engine
