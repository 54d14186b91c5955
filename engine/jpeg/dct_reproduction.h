#pragma once
// Whether this process reproduces the installed library's DCT results exactly. A trial is only
// as exact as the DCT results it starts from, and the library picks its SIMD routines at run
// time (the float quantiser rounds differently with and without them), so each method is
// checked once against the library's own compression of a small picture.

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "engine/encoder_options.h"
#include "engine/jpeg/block_quantizer.h"

namespace engine {

struct DctReproduction {
    J_DCT_METHOD library_default = JDCT_ISLOW;  // what jpeg_set_defaults chooses
    bool slow_integer = false;
    bool fast_integer = false;
    bool floating = false;
    FloatRounding float_rounding = FloatRounding::NearestEven;  // the rounding that reproduced it
};

// Checked on first use, once per process.
const DctReproduction& LibraryDctReproduction();

// The check itself: whether raw_dct's results, quantised by BlockQuantizer with `rounding`, are
// the coefficients of libjpeg's own streams of a probe picture at a few qualities.
bool ReproducesLibraryCoefficients(J_DCT_METHOD method, FloatRounding rounding);

// The library's method for the option (LibraryDefault resolved).
J_DCT_METHOD LibraryDctMethod(DctMethod method);

}  // namespace engine
