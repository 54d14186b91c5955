/* libtessavo: makes a JPEG fit a size limit at the highest quality whose file stays under it.
 *
 * The same search and the same bytes as tessavo-cli with the same settings. Every call works on
 * values and handles of its own: the library keeps no global state, prints nothing, and a handle
 * may be used by several threads at once once its settings are made (a tessavo_options is only
 * read by the fit calls; its setters are not to be called while a fit uses it).
 *
 *     tessavo_options* options = tessavo_options_new();
 *     tessavo_options_set_mode(options, TESSAVO_MODE_OPTIMIZED);
 *     tessavo_result* result = NULL;
 *     if (tessavo_fit_jpeg(options, jpeg, jpeg_size, 300 * 1024, &result) == TESSAVO_OK)
 *         fwrite(tessavo_result_data(result), 1, tessavo_result_size(result), out);
 *     tessavo_result_free(result);
 *     tessavo_options_free(options);
 */
#ifndef TESSAVO_TESSAVO_H
#define TESSAVO_TESSAVO_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TESSAVO_API __attribute__((visibility("default")))
#else
#define TESSAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What the calls return. Every code but TESSAVO_OK and TESSAVO_ERROR_ARGUMENT comes with a result
 * (when a result pointer was given) whose reason says what happened. */
enum {
    TESSAVO_OK = 0,                 /* the output fits the target (written, or already small) */
    TESSAVO_ERROR_ARGUMENT = -1,    /* a null pointer, a target of 0 or over 4 GB, a value out of range */
    TESSAVO_ERROR_INPUT = -2,       /* the picture could not be read: not a JPEG, damaged, too many pixels */
    TESSAVO_ERROR_OUTPUT = -3,      /* the output file was not written (it exists, it is read-only, ...) */
    TESSAVO_ERROR_UNREACHABLE = -4, /* no quality brings it under the target (over-target: data at the floor) */
    TESSAVO_ERROR_STOPPED = -5,     /* a stop was requested */
    TESSAVO_ERROR_MEMORY = -6,      /* memory ran out */
    TESSAVO_ERROR_SETTINGS = -7     /* settings no picture can be coded with (sampling factors, a table of zeros) */
};

/* How a picture ended (tessavo_result_status). */
enum {
    TESSAVO_STATUS_WRITTEN = 0,     /* made under the target */
    TESSAVO_STATUS_UNCHANGED = 1,   /* already under the target: kept as it was */
    TESSAVO_STATUS_OVER_TARGET = 2, /* made at the lowest quality allowed, still over the target */
    TESSAVO_STATUS_SKIPPED = 3,
    TESSAVO_STATUS_FAILED = 4,
    TESSAVO_STATUS_STOPPED = 5
};

enum { /* tessavo_options_set_mode */
    TESSAVO_MODE_STANDARD = 0,
    TESSAVO_MODE_PROGRESSIVE = 1,
    TESSAVO_MODE_OPTIMIZED = 2,
    TESSAVO_MODE_OPTIMIZED_PROGRESSIVE = 3
};

enum { /* tessavo_options_set_dct_method */
    TESSAVO_DCT_FLOAT = 0,
    TESSAVO_DCT_ISLOW = 1,
    TESSAVO_DCT_IFAST = 2
};

enum { /* tessavo_fit_pixels */
    TESSAVO_PIXELS_RGB = 3, /* R, G, B: three bytes a pixel */
    TESSAVO_PIXELS_GREY = 1 /* one byte a pixel */
};

typedef struct tessavo_options tessavo_options;
typedef struct tessavo_result tessavo_result;
typedef struct tessavo_stop tessavo_stop;

/* Called after each trial that the search shows, one call at a time for each fit, from the
 * fit's thread or one the library started for it: the quality tried, the file's size at it (Exif
 * included), and over_target (non-zero) when the trial stopped counting at the target, so that the
 * size is only a lower bound. Return 0 to go on, anything else to stop. */
typedef int (*tessavo_progress_fn)(void* user, int quality, uint64_t bytes, int over_target);

/* The library's version, "2.32". */
TESSAVO_API const char* tessavo_version(void);
/* A short English text for a return code. */
TESSAVO_API const char* tessavo_error_text(int code);
/* "300KB", "1.5MB", "2m", "120000B" (a plain number is in KB, 1024 bytes) in bytes; 0 for
 * anything else and for more than 4 GB. */
TESSAVO_API uint64_t tessavo_parse_size(const char* text);

/* ---- Options: the defaults of a fresh settings file, then one setter for each setting ---- */

/* NULL when memory ran out. */
TESSAVO_API tessavo_options* tessavo_options_new(void);
TESSAVO_API tessavo_options* tessavo_options_copy(const tessavo_options* options);
TESSAVO_API void tessavo_options_free(tessavo_options* options);

/* Each returns TESSAVO_OK, or TESSAVO_ERROR_ARGUMENT and leaves the options as they were. */
TESSAVO_API int tessavo_options_set_mode(tessavo_options* options, int mode);
/* The mode's index for "standard", "progressive", "optimized", "optimized-progressive"; -1 for others. */
TESSAVO_API int tessavo_mode_by_name(const char* name);
TESSAVO_API int tessavo_options_set_grayscale(tessavo_options* options, int grey);
/* 0..100; -1 lets the search go down to 0. */
TESSAVO_API int tessavo_options_set_lowest_quality(tessavo_options* options, int quality);
/* A coarse pass in steps of `interval` (1..99) before the fine one. */
TESSAVO_API int tessavo_options_set_coarse_pass(tessavo_options* options, int enabled, int interval);
/* Carries the Exif segment of a JPEG input over to its output. */
TESSAVO_API int tessavo_options_set_exif(tessavo_options* options, int keep);
/* A picture no quality brings under the target is made smaller instead, as large as fits at
 * `quality` (1..100). */
TESSAVO_API int tessavo_options_set_shrink(tessavo_options* options, int enabled, int quality);
/* Custom quantisation tables of 64 steps each (0..65535, in natural order); both NULL for the
 * encoder's own tables. */
TESSAVO_API int tessavo_options_set_quant_tables(tessavo_options* options, const uint16_t* luminance,
                                                 const uint16_t* chrominance);
/* Sampling factors (1..4) of Y, Cb and Cr: 2,2, 1,1, 1,1 by default. */
TESSAVO_API int tessavo_options_set_sampling(tessavo_options* options, int y_h, int y_v, int cb_h, int cb_v, int cr_h,
                                             int cr_v);
TESSAVO_API int tessavo_options_set_dct_method(tessavo_options* options, int method);
/* 0..100 */
TESSAVO_API int tessavo_options_set_smoothing(tessavo_options* options, int level);
TESSAVO_API int tessavo_options_set_baseline(tessavo_options* options, int force_baseline);
/* The most pixels an input may have (1..2147483647); pictures above it are refused unread. */
TESSAVO_API int tessavo_options_set_pixel_limit(tessavo_options* options, uint64_t pixels);
/* Trials of one picture run at once: 0 (the default) for the machine's cores, or 1..256. */
TESSAVO_API int tessavo_options_set_threads(tessavo_options* options, int threads);
/* tessavo_fit_file: an output file that already exists is replaced (tessavo-cli's --force). */
TESSAVO_API int tessavo_options_set_replace_existing(tessavo_options* options, int replace);
/* tessavo_fit_file: the output gets its input's access and modification times. */
TESSAVO_API int tessavo_options_set_preserve_times(tessavo_options* options, int preserve);
/* Progress of every fit made with these options; NULL for none. */
TESSAVO_API int tessavo_options_set_progress(tessavo_options* options, tessavo_progress_fn progress, void* user);
/* The stop that every fit made with these options honours; NULL for none. It must outlive them. */
TESSAVO_API int tessavo_options_set_stop(tessavo_options* options, tessavo_stop* stop);

/* ---- Stopping from another thread ---- */

TESSAVO_API tessavo_stop* tessavo_stop_new(void);
/* Safe from any thread: every fit that honours it ends at its next step with TESSAVO_ERROR_STOPPED. */
TESSAVO_API void tessavo_stop_request(tessavo_stop* stop);
TESSAVO_API int tessavo_stop_requested(const tessavo_stop* stop);
TESSAVO_API void tessavo_stop_free(tessavo_stop* stop);

/* ---- Fitting ---- */

/* A JPEG file's bytes made to fit `target_bytes` (1 .. 4 GB). `*result` is set to a new result
 * (free it) unless the code is TESSAVO_ERROR_ARGUMENT; otherwise it is set to NULL. */
TESSAVO_API int tessavo_fit_jpeg(const tessavo_options* options, const unsigned char* data, size_t size,
                                 uint64_t target_bytes, tessavo_result** result);
/* Pixels as rows, top to bottom, `stride` bytes apart (at least width * format): R, G, B for
 * TESSAVO_PIXELS_RGB, one grey byte for TESSAVO_PIXELS_GREY. */
TESSAVO_API int tessavo_fit_pixels(const tessavo_options* options, const unsigned char* pixels, uint32_t width,
                                   uint32_t height, size_t stride, int format, uint64_t target_bytes,
                                   tessavo_result** result);
/* A JPEG file to a file, as tessavo-cli writes it: through a temporary file that replaces the
 * output only when complete, never over a read-only file or anything but a regular file, an
 * existing output only when replace_existing is set, and never onto its own input. With
 * `destination` NULL the output replaces the source, keeping its owner, mode and links, and only
 * while the source is still the file that was read. The result holds no data. */
TESSAVO_API int tessavo_fit_file(const tessavo_options* options, const char* source, const char* destination,
                                 uint64_t target_bytes, tessavo_result** result);

/* ---- Results ---- */

/* The output's bytes (NULL for none; tessavo_fit_file keeps none) and their number. */
TESSAVO_API const unsigned char* tessavo_result_data(const tessavo_result* result);
TESSAVO_API size_t tessavo_result_data_size(const tessavo_result* result);
/* The output's size in bytes, Exif included (of the file, for tessavo_fit_file); for a picture
 * that did not fit, the smallest size it reached. */
TESSAVO_API uint64_t tessavo_result_size(const tessavo_result* result);
/* The quality written; 0 when nothing was encoded. */
TESSAVO_API int tessavo_result_quality(const tessavo_result* result);
TESSAVO_API int tessavo_result_status(const tessavo_result* result);
/* The status as a word: "written", "unchanged", "over-target", "skipped", "failed", "stopped". */
TESSAVO_API const char* tessavo_result_status_name(const tessavo_result* result);
/* Why it ended so, a word that never changes: "fits", "already_small", "unreachable", "damaged",
 * "unsupported", ... (the reasons of tessavo-cli --json). */
TESSAVO_API const char* tessavo_result_reason(const tessavo_result* result);
/* libjpeg's own message for a damaged picture and the like; "" for none. */
TESSAVO_API const char* tessavo_result_detail(const tessavo_result* result);
/* The system's error number of a file that could not be read or written; 0 for none. */
TESSAVO_API int tessavo_result_errno(const tessavo_result* result);
/* The size of a picture that was shrunk to fit; 0, 0 when it kept its size. */
TESSAVO_API uint32_t tessavo_result_shrunk_width(const tessavo_result* result);
TESSAVO_API uint32_t tessavo_result_shrunk_height(const tessavo_result* result);
TESSAVO_API void tessavo_result_free(tessavo_result* result);

#ifdef __cplusplus
}
#endif

#endif /* TESSAVO_TESSAVO_H */
