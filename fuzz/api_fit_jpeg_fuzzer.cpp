// libtessavo's tessavo_fit_jpeg as a program calls it, on any bytes: the first four choose the
// settings and the target, the rest is the picture. Whatever the bytes, a known code comes back,
// a result with a reason unless the arguments were refused, and data only for a picture made.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "tessavo/tessavo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Bytes input(data, size);
    const uint8_t choices = input.U8();
    const uint8_t quality = input.U8();
    // Targets from 0 (refused) up to 64 KB, so that both fitting and failing are reached.
    const uint64_t target = input.U16();
    const auto picture = input.Rest();

    tessavo_options* options = tessavo_options_new();
    FUZZ_CHECK(options != nullptr);
    // Small pictures only: a header claiming a large one is refused before anything is allocated.
    FUZZ_CHECK(tessavo_options_set_pixel_limit(options, uint64_t{1} << 18) == TESSAVO_OK);
    FUZZ_CHECK(tessavo_options_set_threads(options, 1) == TESSAVO_OK);
    FUZZ_CHECK(tessavo_options_set_mode(options, choices & 3) == TESSAVO_OK);
    FUZZ_CHECK(tessavo_options_set_grayscale(options, choices & 4) == TESSAVO_OK);
    FUZZ_CHECK(tessavo_options_set_exif(options, choices & 8) == TESSAVO_OK);
    const int lowest = choices & 16 ? quality % 128 : -1;
    FUZZ_CHECK((tessavo_options_set_lowest_quality(options, lowest) == TESSAVO_OK) == (lowest <= 100));
    if (choices & 32) FUZZ_CHECK(tessavo_options_set_shrink(options, 1, 1 + quality % 100) == TESSAVO_OK);

    tessavo_result* result = nullptr;
    const int code = tessavo_fit_jpeg(options, picture.data(), picture.size(), target, &result);
    tessavo_options_free(options);

    FUZZ_CHECK(code <= TESSAVO_OK && code >= TESSAVO_ERROR_SETTINGS);
    if (code == TESSAVO_ERROR_ARGUMENT) {
        FUZZ_CHECK(target == 0 && result == nullptr);
        return 0;
    }
    FUZZ_CHECK(result != nullptr);
    FUZZ_CHECK(std::strlen(tessavo_result_reason(result)) > 0);
    const unsigned char* made = tessavo_result_data(result);
    const size_t made_size = tessavo_result_data_size(result);
    if (code == TESSAVO_OK) {
        // Under the target and a JPEG stream from its first marker to its last.
        FUZZ_CHECK(made != nullptr && made_size <= target && made_size >= 3);
        FUZZ_CHECK(made[0] == 0xFF && made[1] == 0xD8);
        FUZZ_CHECK(tessavo_result_size(result) == made_size);
    } else if (tessavo_result_status(result) != TESSAVO_STATUS_OVER_TARGET) {
        FUZZ_CHECK(made == nullptr && made_size == 0);
    }
    tessavo_result_free(result);
    return 0;
}
