#include "engine/picture_resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

// Mitchell and Netravali's cubic with B = C = 1/3, 2 pixels each side of its centre.
double Mitchell(double x) {
    x = std::fabs(x);
    if (x < 1.0) return (16.0 + x * x * (21.0 * x - 36.0)) / 18.0;
    if (x < 2.0) return (32.0 + x * (-60.0 + x * (36.0 - 7.0 * x))) / 18.0;
    return 0.0;
}

// For each output pixel along one axis, the input pixels it is made of and their weights (summing
// to 1): the filter stretched over the input when the picture shrinks, centred where the output
// pixel's centre falls, and pixels beyond the edges taken as the edge pixel.
struct Weights {
    std::vector<uint32_t> first;  // the first input pixel of each output pixel
    std::vector<uint32_t> count;
    std::vector<float> weight;  // `stride` a pixel, `count` of them used
    uint32_t stride = 0;

    Weights(uint32_t from, uint32_t to) : first(to), count(to) {
        const double scale = static_cast<double>(to) / from;
        const double stretch = std::min(scale, 1.0);  // filter units per input pixel
        const double radius = 2.0 / stretch;
        stride = static_cast<uint32_t>(std::ceil(2.0 * radius)) + 2;
        weight.assign(static_cast<size_t>(to) * stride, 0.0f);
        std::vector<double> taps(stride);
        for (uint32_t j = 0; j < to; ++j) {
            const double centre = (j + 0.5) / scale - 0.5;
            const int64_t low = static_cast<int64_t>(std::ceil(centre - radius));
            const int64_t high = static_cast<int64_t>(std::floor(centre + radius));
            const int64_t first_in = std::clamp<int64_t>(low, 0, from - 1);
            const int64_t last_in = std::clamp<int64_t>(high, 0, from - 1);
            std::fill(taps.begin(), taps.end(), 0.0);
            double total = 0.0;
            for (int64_t i = low; i <= high; ++i) {
                const double w = Mitchell((static_cast<double>(i) - centre) * stretch);
                taps[static_cast<size_t>(std::clamp<int64_t>(i, 0, from - 1) - first_in)] += w;
                total += w;
            }
            first[j] = static_cast<uint32_t>(first_in);
            count[j] = static_cast<uint32_t>(last_in - first_in + 1);
            for (uint32_t t = 0; t < count[j]; ++t) {
                weight[static_cast<size_t>(j) * stride + t] = static_cast<float>(taps[t] / total);
            }
        }
    }
    uint32_t MostInputs() const { return *std::max_element(count.begin(), count.end()); }
};

double SrgbToLinear(double code) {
    const double v = code / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// sRGB codes to light, and light back to the nearest code.
struct Light {
    std::array<float, 256> of_code;
    // The light where each code begins (halfway from the code below), and for each of 4096 equal
    // steps of light the code at its start: a code is found from its step in at most two moves.
    std::array<float, 257> code_start;
    std::array<uint8_t, 4097> code_at_step;

    Light() {
        for (int code = 0; code < 256; ++code) of_code[static_cast<size_t>(code)] = static_cast<float>(SrgbToLinear(code));
        code_start[0] = -1.0f;
        for (int code = 1; code < 256; ++code) code_start[static_cast<size_t>(code)] = static_cast<float>(SrgbToLinear(code - 0.5));
        code_start[256] = 2.0f;
        int code = 0;
        for (int step = 0; step <= 4096; ++step) {
            while (code < 255 && code_start[static_cast<size_t>(code) + 1] <= step / 4096.0f) ++code;
            code_at_step[static_cast<size_t>(step)] = static_cast<uint8_t>(code);
        }
    }

    uint8_t Code(float light) const {
        if (!(light > 0.0f)) return 0;  // negative lobes, and not-a-number
        if (light >= 1.0f) return 255;
        int code = code_at_step[static_cast<size_t>(light * 4096.0f)];
        // The codes are further apart than a step (the closest, near black, by 1/3400 of the
        // light), so one move up is all a code ever needs: taken without a branch, which the
        // processor could not foresee; the loop after it only keeps the answer right regardless.
        code += light >= code_start[static_cast<size_t>(code) + 1] ? 1 : 0;
        while (code < 255 && light >= code_start[static_cast<size_t>(code) + 1]) ++code;
        return static_cast<uint8_t>(code);
    }
};

const Light& LightTables() {
    static const Light light;
    return light;
}

// sum += weight * row, element by element: the same products and sums on every vector unit, so
// that every unit gives the same picture.
void AddWeighted(float* sum, const float* row, float weight, size_t count, VectorUnit unit);

void AddWeightedPortably(float* sum, const float* row, float weight, size_t count) {
    for (size_t i = 0; i < count; ++i) sum[i] = sum[i] + weight * row[i];
}

#if defined(__SSE2__)
__attribute__((target("avx2"))) void AddWeightedAvx2(float* sum, const float* row, float weight, size_t count) {
    const __m256 w = _mm256_set1_ps(weight);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 product = _mm256_mul_ps(w, _mm256_loadu_ps(row + i));
        _mm256_storeu_ps(sum + i, _mm256_add_ps(_mm256_loadu_ps(sum + i), product));
    }
    AddWeightedPortably(sum + i, row + i, weight, count - i);
}

void AddWeightedSse2(float* sum, const float* row, float weight, size_t count) {
    const __m128 w = _mm_set1_ps(weight);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 product = _mm_mul_ps(w, _mm_loadu_ps(row + i));
        _mm_storeu_ps(sum + i, _mm_add_ps(_mm_loadu_ps(sum + i), product));
    }
    AddWeightedPortably(sum + i, row + i, weight, count - i);
}
#endif

void AddWeighted(float* sum, const float* row, float weight, size_t count, VectorUnit unit) {
#if defined(__SSE2__)
    if (unit == VectorUnit::Avx2) return AddWeightedAvx2(sum, row, weight, count);
    if (unit == VectorUnit::Sse2) return AddWeightedSse2(sum, row, weight, count);
#endif
    (void)unit;
    AddWeightedPortably(sum, row, weight, count);
}

// One output row from the column sums: each output pixel the weighted sum of its pixels, turned
// back into codes. Each channel's sum runs over the weights in order, as in every other unit.
template <int kChannels>
void ResampleRow(const float* column_sum, const Weights& across, uint32_t width, uint8_t* out, VectorUnit unit) {
    const Light& light = LightTables();
#if defined(__SSE2__)
    if (kChannels == 3 && unit != VectorUnit::Portable) {
        // The three channels side by side in one register (the fourth lane is the next pixel's,
        // and thrown away); column_sum has one value of room past its end for it.
        for (uint32_t x = 0; x < width; ++x) {
            const float* weights = across.weight.data() + static_cast<size_t>(x) * across.stride;
            const float* pixels = column_sum + static_cast<size_t>(across.first[x]) * 3;
            __m128 sum = _mm_setzero_ps();
            for (uint32_t t = 0; t < across.count[x]; ++t) {
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[t]), _mm_loadu_ps(pixels + 3 * t)));
            }
            alignas(16) float sums[4];
            _mm_store_ps(sums, sum);
            for (int c = 0; c < 3; ++c) out[3 * x + static_cast<uint32_t>(c)] = light.Code(sums[c]);
        }
        return;
    }
#endif
    (void)unit;
    for (uint32_t x = 0; x < width; ++x) {
        const float* weights = across.weight.data() + static_cast<size_t>(x) * across.stride;
        const float* pixels = column_sum + static_cast<size_t>(across.first[x]) * kChannels;
        float sum[kChannels] = {};
        for (uint32_t t = 0; t < across.count[x]; ++t) {
            for (int c = 0; c < kChannels; ++c) sum[c] = sum[c] + weights[t] * pixels[t * kChannels + static_cast<uint32_t>(c)];
        }
        for (int c = 0; c < kChannels; ++c) out[kChannels * x + static_cast<uint32_t>(c)] = light.Code(sum[c]);
    }
}

#if defined(__SSE2__)
// The 256 codes' light held in sixteen registers, and each sample's found by permutes on the low
// five bits of its code and blends on the upper three: the same values as the table's, in a third
// of the time of a load each (every row of the picture is turned into light for every size tried).
__attribute__((target("avx512f"))) void ToLightAvx512(const uint8_t* codes, float* light, size_t count) {
    const float* of_code = LightTables().of_code.data();
    // Written out, not in arrays, so that the table stays in registers.
    const __m512 t0 = _mm512_loadu_ps(of_code), t1 = _mm512_loadu_ps(of_code + 16);
    const __m512 t2 = _mm512_loadu_ps(of_code + 32), t3 = _mm512_loadu_ps(of_code + 48);
    const __m512 t4 = _mm512_loadu_ps(of_code + 64), t5 = _mm512_loadu_ps(of_code + 80);
    const __m512 t6 = _mm512_loadu_ps(of_code + 96), t7 = _mm512_loadu_ps(of_code + 112);
    const __m512 t8 = _mm512_loadu_ps(of_code + 128), t9 = _mm512_loadu_ps(of_code + 144);
    const __m512 t10 = _mm512_loadu_ps(of_code + 160), t11 = _mm512_loadu_ps(of_code + 176);
    const __m512 t12 = _mm512_loadu_ps(of_code + 192), t13 = _mm512_loadu_ps(of_code + 208);
    const __m512 t14 = _mm512_loadu_ps(of_code + 224), t15 = _mm512_loadu_ps(of_code + 240);
    const __m512i bit5 = _mm512_set1_epi32(32), bit6 = _mm512_set1_epi32(64), bit7 = _mm512_set1_epi32(128);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // (The zero-masked form: GCC 12 takes the plain one's undefined start for an uninitialised read.)
        const __m512i code =
            _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)));
        const __mmask16 by_5 = _mm512_test_epi32_mask(code, bit5);
        const __mmask16 by_6 = _mm512_test_epi32_mask(code, bit6);
        const __mmask16 by_7 = _mm512_test_epi32_mask(code, bit7);
        const __m512 low = _mm512_mask_blend_ps(
            by_6,
            _mm512_mask_blend_ps(by_5, _mm512_permutex2var_ps(t0, code, t1), _mm512_permutex2var_ps(t2, code, t3)),
            _mm512_mask_blend_ps(by_5, _mm512_permutex2var_ps(t4, code, t5), _mm512_permutex2var_ps(t6, code, t7)));
        const __m512 high = _mm512_mask_blend_ps(
            by_6,
            _mm512_mask_blend_ps(by_5, _mm512_permutex2var_ps(t8, code, t9), _mm512_permutex2var_ps(t10, code, t11)),
            _mm512_mask_blend_ps(by_5, _mm512_permutex2var_ps(t12, code, t13), _mm512_permutex2var_ps(t14, code, t15)));
        _mm512_storeu_ps(light + i, _mm512_mask_blend_ps(by_7, low, high));
    }
    for (; i < count; ++i) light[i] = of_code[codes[i]];
}

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#endif

// The light of `count` codes. Only the table's values, so every unit gives the same.
void ToLight(const uint8_t* __restrict codes, float* __restrict light, size_t count, VectorUnit unit) {
#if defined(__SSE2__)
    if (unit == VectorUnit::Avx2 && HasAvx512()) return ToLightAvx512(codes, light, count);
#endif
    (void)unit;
    const float* __restrict of_code = LightTables().of_code.data();
    for (size_t i = 0; i < count; ++i) light[i] = of_code[codes[i]];
}

// The resampling, input row by input row: each is turned into light once and added, weighted,
// into the sums of the output rows it takes part in (a few at a time, kept in a ring); an output
// row whose last input row is in is then resampled across and coded. Each sum takes its rows in
// order, as every vector unit does.
void Resample(const PreparedPicture& from, PreparedPicture* to, VectorUnit unit) {
    const size_t in_row = static_cast<size_t>(from.width) * static_cast<size_t>(from.components);
    const Weights across(from.width, to->width);
    const Weights down(from.height, to->height);
    // The output rows each input row takes part in: from `first_out` on while their inputs reach it.
    uint32_t ring_rows = 1;
    for (uint32_t y = 0, first_out = 0; y < from.height; ++y) {
        while (first_out < to->height && down.first[first_out] + down.count[first_out] <= y) ++first_out;
        uint32_t last_out = first_out;
        while (last_out < to->height && down.first[last_out] <= y) ++last_out;
        ring_rows = std::max(ring_rows, last_out - first_out);
    }
    std::unique_ptr<float[]> light(new float[in_row]);
    // One value of room past each sum, for the resampling across.
    const size_t sum_stride = in_row + 1;
    std::unique_ptr<float[]> sums(new float[static_cast<size_t>(ring_rows) * sum_stride]);
    uint32_t first_out = 0;  // the first output row not yet written
    for (uint32_t y = 0; y < from.height && first_out < to->height; ++y) {
        if (down.first[first_out] > y) continue;  // an input row no output row takes
        ToLight(from.Row(y), light.get(), in_row, unit);
        for (uint32_t out_y = first_out; out_y < to->height && down.first[out_y] <= y; ++out_y) {
            const uint32_t t = y - down.first[out_y];
            if (t >= down.count[out_y]) continue;
            float* sum = sums.get() + static_cast<size_t>(out_y % ring_rows) * sum_stride;
            const float weight = down.weight[static_cast<size_t>(out_y) * down.stride + t];
            if (t == 0) {
                std::fill(sum, sum + sum_stride, 0.0f);
            }
            AddWeighted(sum, light.get(), weight, in_row, unit);
        }
        for (; first_out < to->height && down.first[first_out] + down.count[first_out] == y + 1; ++first_out) {
            const float* sum = sums.get() + static_cast<size_t>(first_out % ring_rows) * sum_stride;
            uint8_t* out = to->samples.get() + static_cast<size_t>(first_out) * to->RowBytes();
            if (from.components == 3) {
                ResampleRow<3>(sum, across, to->width, out, unit);
            } else {
                ResampleRow<1>(sum, across, to->width, out, unit);
            }
        }
    }
}

}  // namespace

PictureSides SidesForLongSide(uint32_t width, uint32_t height, uint32_t long_side) {
    const bool wide = width >= height;
    const uint64_t longer = wide ? width : height;
    const uint64_t shorter = wide ? height : width;
    const uint32_t scaled =
        static_cast<uint32_t>(std::max<uint64_t>(1, longer == 0 ? 1 : (shorter * long_side + longer / 2) / longer));
    return wide ? PictureSides{long_side, scaled} : PictureSides{scaled, long_side};
}

std::optional<PreparedPicture> ResizePicture(const PreparedPicture& picture, uint32_t width, uint32_t height,
                                             VectorUnit unit) {
    if (width == 0 || height == 0 || picture.width == 0 || picture.height == 0 || !picture.samples) return std::nullopt;
    if (picture.components != 1 && picture.components != 3) return std::nullopt;
    PreparedPicture smaller;
    smaller.width = width;
    smaller.height = height;
    smaller.components = picture.components;
    smaller.markers = picture.markers;
    smaller.samples = platform::TryAllocate(smaller.RowBytes() * height);
    if (!smaller.samples) return std::nullopt;
    try {
        Resample(picture, &smaller, unit);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return smaller;
}

std::optional<PreparedPicture> ResizePicture(const PreparedPicture& picture, uint32_t width, uint32_t height) {
    return ResizePicture(picture, width, height, FastestVectorUnit());
}

}  // namespace engine
