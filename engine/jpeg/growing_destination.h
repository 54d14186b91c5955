#pragma once
// A libjpeg destination that keeps the whole stream in a buffer it grows as needed. The buffer
// belongs to a GrowingBuffer of the caller's, so it can be released whatever way the compression
// ended, a libjpeg error included (libjpeg's own memory destination loses track of its buffer when
// an error interrupts it).

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>

#include <jpeglib.h>

namespace engine {

struct GrowingBuffer {
    unsigned char* data = nullptr;  // from malloc; the owner frees it
    size_t capacity = 0;
    size_t length = 0;  // the stream's length once the compression has finished
};

// Installs the destination on a compress object (from its permanent pool). Call inside the
// operation's recovery region: the allocations may raise a libjpeg error.
void UseGrowingDestination(j_compress_ptr cinfo, GrowingBuffer* buffer);

}  // namespace engine
