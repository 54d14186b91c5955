#pragma once
// The forward DCT of one 8x8 block with libjpeg's own C routines (libjpeg-turbo keeps its SIMD
// integer DCTs bit-exact with these, and its SIMD float DCT gives the same values), without the
// quantisation that libjpeg does in the same step. The integer results are the library's
// DCTELEM values, which fit in 16 bits for 8-bit samples.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "engine/jpeg/vector_unit.h"

namespace engine {

// The DCT workspace type of the installed library: 16 bits in SIMD builds, int otherwise.
#if defined(WITH_SIMD) && BITS_IN_JSAMPLE == 8
using LibraryDctElement = short;
#else
using LibraryDctElement = int;
#endif

// `rows` are 8 sample rows; the block starts at column `column`. `method` is JDCT_ISLOW or
// JDCT_IFAST. The slow integer DCT runs as an SSE2 routine where the processor has it: the same
// integer arithmetic as the library's own SIMD routine, so the same results, several times faster
// than the C routine.
void IntegerBlockDct(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, int16_t out[DCTSIZE2]);
// `count` blocks side by side in the same rows from `column` on, into consecutive blocks of
// `out`: with AVX2, two at a time. The results are those of IntegerBlockDct on every unit (the
// portable one is the library's C routine).
void IntegerBlockDcts(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, uint32_t count, int16_t* out,
                      VectorUnit unit);
// Always the library's C routine: the witness for the SSE2 one.
void LibraryIntegerBlockDct(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, int16_t out[DCTSIZE2]);
void FloatBlockDct(const JSAMPROW* rows, JDIMENSION column, float out[DCTSIZE2]);

}  // namespace engine
