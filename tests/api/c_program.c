/* The public header compiled as C (C99, pedantic): a picture fitted the way a C program would. */
#include <tessavo/tessavo.h>

int FitFromC(const unsigned char* data, size_t size, uint64_t target, size_t* written) {
    tessavo_options* options = tessavo_options_new();
    tessavo_result* result = NULL;
    int code;
    if (options == NULL) return TESSAVO_ERROR_MEMORY;
    tessavo_options_set_mode(options, TESSAVO_MODE_OPTIMIZED);
    code = tessavo_fit_jpeg(options, data, size, target, &result);
    *written = tessavo_result_data_size(result);
    tessavo_result_free(result);
    tessavo_options_free(options);
    return code;
}
