#include "engine/jpeg/raw_dct.h"

// Exported by libjpeg but declared only in its private headers.
extern "C" {
void jpeg_fdct_islow(engine::LibraryDctElement* data);
void jpeg_fdct_ifast(engine::LibraryDctElement* data);
void jpeg_fdct_float(float* data);
}

namespace engine {

void IntegerBlockDct(J_DCT_METHOD method, const JSAMPROW* rows, JDIMENSION column, int16_t out[DCTSIZE2]) {
    LibraryDctElement work[DCTSIZE2];
    for (int y = 0; y < DCTSIZE; ++y) {
        const JSAMPLE* samples = rows[y] + column;
        for (int x = 0; x < DCTSIZE; ++x) work[y * DCTSIZE + x] = static_cast<LibraryDctElement>(samples[x] - CENTERJSAMPLE);
    }
    if (method == JDCT_IFAST) {
        jpeg_fdct_ifast(work);
    } else {
        jpeg_fdct_islow(work);
    }
    for (int i = 0; i < DCTSIZE2; ++i) out[i] = static_cast<int16_t>(work[i]);
}

void FloatBlockDct(const JSAMPROW* rows, JDIMENSION column, float out[DCTSIZE2]) {
    for (int y = 0; y < DCTSIZE; ++y) {
        const JSAMPLE* samples = rows[y] + column;
        for (int x = 0; x < DCTSIZE; ++x) out[y * DCTSIZE + x] = static_cast<float>(samples[x] - CENTERJSAMPLE);
    }
    jpeg_fdct_float(out);
}

}  // namespace engine
