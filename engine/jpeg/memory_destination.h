#pragma once
// A libjpeg destination that writes into a caller's buffer and never past it. Once the buffer is
// full the rest of the stream goes to a small spill area that is overwritten again and again, and
// only counted, so the full length of the stream is still known.

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace engine {

// Installs the destination on a compress object (allocated from its permanent pool when it has
// none yet). Call inside the operation's recovery region: the allocation may raise a libjpeg error.
void UseMemoryDestination(j_compress_ptr cinfo, uint8_t* buffer, size_t capacity);

// The length of the complete stream after jpeg_finish_compress, whether or not it fit.
uint64_t MemoryDestinationStreamLength(j_compress_ptr cinfo);

}  // namespace engine
