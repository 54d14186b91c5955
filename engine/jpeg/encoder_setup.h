#pragma once
// The parameters of a compress object, set from the encoder options in the order a full
// compression sets them, so that trials built from a transformed picture describe their
// streams (tables, sampling, scans, markers) exactly as the full compression does.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "engine/encoder_options.h"
#include "engine/picture_markers.h"

namespace engine {

// Size and colour space of the input: 3 components are RGB, 1 is grey.
void SetInputFormat(j_compress_ptr cinfo, uint32_t width, uint32_t height, int components);

// Everything a full compression applies after the input format, for one quality. libjpeg holds
// the quality to 1..100 itself. Call inside a recovery region: libjpeg may raise errors.
void ApplyEncoderOptions(j_compress_ptr cinfo, const EncoderOptions& options, int quality);

// The source's JFIF density, when it had one; call after ApplyEncoderOptions.
void ApplyPictureDensity(j_compress_ptr cinfo, const PictureMarkers& markers);
// The colour profile, right after the start of the compression (so it follows the JFIF segment).
void WritePictureProfile(j_compress_ptr cinfo, const PictureMarkers& markers);

// A custom quantisation step as libjpeg can really divide by for the DCT method. The integer DCTs
// hand libjpeg divisors of 16 bits (the step times 8, or times the DCT's scale factors); a larger
// step would wrap (or, at a multiple of 8192, divide by zero), so steps are held to the largest
// that does not. No coefficient of 8-bit samples survives such a step anyway.
unsigned int ClampQuantStep(int32_t value, DctMethod method);

// Only what shapes the samples before the DCT: libjpeg's defaults, smoothing and sampling, plus
// the DCT method (read back to learn what the library default is).
void ApplySampleOptions(j_compress_ptr cinfo, const EncoderOptions& options);

}  // namespace engine
