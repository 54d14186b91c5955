/*
 * Checks once per process which DCT methods this code reproduces exactly. A fixed 40x24 greyscale
 * probe is compressed by libjpeg at four qualities, and the stream is read back as coefficients.
 * Each 8x8 block is then recomputed with raw_dct and BlockQuantizer and compared. CheckLibrary
 * also records the library's default method and the first float rounding that matches, and
 * LibraryDctMethod resolves LibraryDefault through that cached result.
 */
#include "engine/jpeg/dct_reproduction.h"

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "engine/jpeg/collected_error.h"
#include "engine/jpeg/raw_dct.h"
#include "engine/jpeg/stream_destinations.h"

namespace engine {
namespace {

// Five by three blocks, both sides multiples of 8, so no block needs edge padding and every
// coefficient comes from the probe's own pixels.
constexpr uint32_t kProbeWidth = 40;
constexpr uint32_t kProbeHeight = 24;
// Fine steps reach the identity and smallest divisors, coarse ones the large divisors.
constexpr int kProbeQualities[] = {100, 90, 50, 5};

using ProbePixels = std::array<uint8_t, kProbeWidth * kProbeHeight>;

// Noise, with the extremes in the last blocks: flat black, flat white and a checkerboard.
ProbePixels MakeProbePixels() {
    ProbePixels pixels{};
    // A fixed seed and shift-and-xor steps make the noise the same on every run; each pixel takes
    // the top byte of the state.
    uint32_t state = 2463534242u;
    for (uint32_t y = 0; y < kProbeHeight; ++y) {
        for (uint32_t x = 0; x < kProbeWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            uint8_t value = static_cast<uint8_t>(state >> 24);
            // The bottom block row (y 16 to 23): blocks 2, 3 and 4 are overwritten as flat black,
            // flat white and a checkerboard, while blocks 0 and 1 stay noise.
            if (y >= 16) {
                if (x >= 32) value = ((x + y) & 1) ? 255 : 0;
                else if (x >= 24) value = 255;
                else if (x >= 16) value = 0;
            }
            pixels[y * kProbeWidth + x] = value;
        }
    }
    return pixels;
}

struct ProbeObjects {
    jpeg_compress_struct compress{};
    jpeg_decompress_struct decompress{};
    CollectedError error{};
    VectorDestination destination{};
    bool compress_created = false;
    bool decompress_created = false;
    // Each object is destroyed only if its creation finished, since a libjpeg error may jump out
    // before either one is created.
    ~ProbeObjects() {
        if (compress_created) jpeg_destroy_compress(&compress);
        if (decompress_created) jpeg_destroy_decompress(&decompress);
    }
};

bool BlockMatches(const ProbePixels& pixels, uint32_t block_row, uint32_t block_column, J_DCT_METHOD method,
                  const BlockQuantizer& quantizer, const JCOEF* expected) {
    JSAMPROW rows[DCTSIZE];
    for (int y = 0; y < DCTSIZE; ++y) {
        rows[y] = const_cast<JSAMPROW>(pixels.data() + (block_row * DCTSIZE + y) * kProbeWidth);
    }
    JCOEF quantized[DCTSIZE2];
    if (method == JDCT_FLOAT) {
        float raw[DCTSIZE2];
        FloatBlockDct(rows, block_column * DCTSIZE, raw);
        quantizer.Quantize(raw, quantized);
    } else {
        int16_t raw[DCTSIZE2];
        IntegerBlockDct(method, rows, block_column * DCTSIZE, raw);
        quantizer.Quantize(raw, quantized);
    }
    return std::memcmp(quantized, expected, sizeof quantized) == 0;
}

// Compresses the probe with libjpeg and compares every coefficient of its stream. Plain data
// only: libjpeg errors jump back here.
bool CompareWithLibrary(ProbeObjects* probe, const ProbePixels* pixels, J_DCT_METHOD method, int quality,
                        FloatRounding rounding, bool* same) {
    jpeg_compress_struct* compress = &probe->compress;
    jpeg_decompress_struct* decompress = &probe->decompress;
    compress->err = InstallCollectedError(&probe->error);
    // Both objects share the one error record, so an error in either jumps to the same setjmp.
    decompress->err = &probe->error.manager;
    // A libjpeg error while compressing or reading counts as no reproduction.
    if (setjmp(probe->error.recovery)) return false;

    jpeg_create_compress(compress);
    probe->compress_created = true;
    compress->dest = &probe->destination.manager;
    compress->image_width = kProbeWidth;
    compress->image_height = kProbeHeight;
    compress->input_components = 1;
    compress->in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(compress);
    // With baseline forced, every step is limited to 1..255 at each probe quality.
    jpeg_set_quality(compress, quality, TRUE);
    compress->dct_method = method;
    jpeg_start_compress(compress, TRUE);
    while (compress->next_scanline < compress->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels->data() + compress->next_scanline * kProbeWidth);
        jpeg_write_scanlines(compress, &row, 1);
    }
    jpeg_finish_compress(compress);

    jpeg_create_decompress(decompress);
    probe->decompress_created = true;
    jpeg_mem_src(decompress, probe->destination.bytes.data(), probe->destination.bytes.size());
    jpeg_read_header(decompress, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(decompress);
    BlockQuantizer quantizer;
    // Table 0 as stored in the stream, so the check uses exactly the steps libjpeg quantised with;
    // Prepare fails when a divisor wraps to zero.
    if (!quantizer.Prepare(method, decompress->quant_tbl_ptrs[0]->quantval, rounding)) return false;
    *same = true;
    for (uint32_t block_row = 0; block_row < kProbeHeight / DCTSIZE; ++block_row) {
        JBLOCKARRAY blocks = (*decompress->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(decompress),
                                                                    arrays[0], block_row, 1, FALSE);
        for (uint32_t column = 0; column < kProbeWidth / DCTSIZE; ++column) {
            // Every block is compared even after a mismatch; `same` only ever goes from true to
            // false.
            if (!BlockMatches(*pixels, block_row, column, method, quantizer, blocks[0][column])) *same = false;
        }
    }
    jpeg_finish_decompress(decompress);
    return true;
}

// Reads dct_method as jpeg_set_defaults leaves it; if creation or the defaults raise an error,
// JDCT_ISLOW stays.
J_DCT_METHOD ReadLibraryDefault() {
    jpeg_compress_struct cinfo{};
    CollectedError error{};
    cinfo.err = InstallCollectedError(&error);
    J_DCT_METHOD method = JDCT_ISLOW;
    if (setjmp(error.recovery) == 0) {
        jpeg_create_compress(&cinfo);
        cinfo.in_color_space = JCS_GRAYSCALE;
        cinfo.input_components = 1;
        jpeg_set_defaults(&cinfo);
        method = cinfo.dct_method;
    }
    jpeg_destroy_compress(&cinfo);
    return method;
}

DctReproduction CheckLibrary() {
    DctReproduction result;
    result.library_default = ReadLibraryDefault();
    result.slow_integer = ReproducesLibraryCoefficients(JDCT_ISLOW, FloatRounding::NearestEven);
    result.fast_integer = ReproducesLibraryCoefficients(JDCT_IFAST, FloatRounding::NearestEven);
    // NearestEven, the rounding of the library's SIMD quantiser, is tried first; HalfUp, its C
    // quantiser's rounding, only when that fails.
    for (FloatRounding rounding : {FloatRounding::NearestEven, FloatRounding::HalfUp}) {
        if (ReproducesLibraryCoefficients(JDCT_FLOAT, rounding)) {
            result.floating = true;
            result.float_rounding = rounding;
            break;
        }
    }
    return result;
}

}  // namespace

bool ReproducesLibraryCoefficients(J_DCT_METHOD method, FloatRounding rounding) {
    static const ProbePixels pixels = MakeProbePixels();
    for (int quality : kProbeQualities) {
        // Fresh objects and destination for each quality, torn down by ProbeObjects' destructor at
        // the end of each iteration.
        ProbeObjects probe;
        UseVectorDestination(&probe.compress, &probe.destination, 16384);
        bool same = false;
        // Any failure or mismatch at any quality rejects the method.
        if (!CompareWithLibrary(&probe, &pixels, method, quality, rounding, &same) || !same) return false;
    }
    return true;
}

const DctReproduction& LibraryDctReproduction() {
    // Function-local static: the first caller runs every check, and later callers get the cached
    // result.
    static const DctReproduction result = CheckLibrary();
    return result;
}

J_DCT_METHOD LibraryDctMethod(DctMethod method) {
    switch (method) {
        case DctMethod::Float: return JDCT_FLOAT;
        case DctMethod::IntegerSlow: return JDCT_ISLOW;
        case DctMethod::IntegerFast: return JDCT_IFAST;
        case DctMethod::LibraryDefault: break;
    }
    return LibraryDctReproduction().library_default;
}

}  // namespace engine
