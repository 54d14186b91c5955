/*
 * The import plug-in interface shared by the host and the plug-ins (".spi" files).
 *
 * A plug-in is an ELF shared library named "*.spi". The host loads it with
 * dlopen(RTLD_NOW | RTLD_LOCAL) and looks the entry points up with dlsym under their plain names,
 * so each must be exported with C linkage (SPI_EXPORT below). GetPluginInfo, IsSupported and
 * GetPicture are required; GetPictureInfo and ConfigurationDlg may be absent.
 *
 * Text is UTF-8 (file names and patterns alike).
 *
 * "Local memory": the blocks GetPicture returns are allocated by the plug-in with malloc and become
 * the host's, which releases them with free. They must come straight from malloc (or calloc,
 * realloc): the host checks the header against the block's allocated size.
 *
 * The info block is a BITMAPINFOHEADER (40 bytes, little-endian, fields in the order of
 * SpiBitmapInfoHeader) followed by its colour table, 4 bytes an entry: blue, green, red, 0. The bits
 * block holds the pixel rows, bottom row first (top row first when the height is negative), each
 * row padded with zero bytes to a multiple of 4 bytes. The host accepts 1, 4, 8, 16 (5-5-5, bit 15
 * unused), 24 (blue, green, red) and 32 (blue, green, red, unused) bits per pixel, uncompressed
 * (biCompression 0).
 *
 * The structures below have that layout on the little-endian machines we build for (x86-64 and
 * AArch64); this header does not change packing, and the static assertions hold it in place.
 */
#ifndef TESSAVO_INPUTS_SUSIE_SPI_H
#define TESSAVO_INPUTS_SUSIE_SPI_H

#include <stdint.h>

#ifdef __cplusplus
#define SPI_EXTERN_C extern "C"
#else
#define SPI_EXTERN_C
#endif

/* Put in front of each entry point a plug-in defines. */
#define SPI_EXPORT SPI_EXTERN_C __attribute__((visibility("default")))

/* Results. GetPicture and GetPictureInfo give SPI_SUCCESS or one of the errors. */
enum {
    SPI_NOT_IMPLEMENTED = -1, /* the plug-in does not offer the operation */
    SPI_SUCCESS = 0,
    SPI_ABORTED = 1,          /* the progress callback asked to stop */
    SPI_UNKNOWN_FORMAT = 2,   /* not a file of this plug-in */
    SPI_BROKEN_DATA = 3,      /* corrupt or truncated */
    SPI_NO_MEMORY = 4,        /* a block could not be allocated */
    SPI_MEMORY_ERROR = 5,     /* a block could not be used */
    SPI_READ_ERROR = 6,       /* the file could not be read */
    SPI_INTERNAL_ERROR = 8
};

/* Information numbers of GetPluginInfo. */
enum {
    SPI_INFO_VERSION = 0, /* "00IN" for an import plug-in; the host loads nothing else */
    SPI_INFO_NAME = 1,    /* the plug-in's name and copyright, shown nowhere by the host */
    /* 2, 4, 6, ...: one file pattern each, such as "*.bmp"; 3, 5, 7, ...: the pattern's
       description, not asked for by the host. */
    SPI_INFO_FIRST_PATTERN = 2
};

/* The input flag of GetPictureInfo and GetPicture: the low three bits say what `buf` is. */
enum {
    SPI_INPUT_MASK = 7,
    SPI_INPUT_FILE = 0,  /* buf: zero-terminated file name; len: offset of the picture in the file */
    SPI_INPUT_MEMORY = 1 /* buf: the file's bytes; len: their number */
};

enum { SPI_HEAD_BYTES = 2048 };         /* what IsSupported is shown of the file */
enum { SPI_PLUGIN_INFO_BUFFER = 260 };  /* the length the host passes to GetPluginInfo */

/* The bitmap information header at the start of the info block. */
typedef struct SpiBitmapInfoHeader {
    uint32_t biSize; /* 40 */
    int32_t biWidth;
    int32_t biHeight; /* positive: rows bottom-up; negative: top-down */
    uint16_t biPlanes; /* 1 */
    uint16_t biBitCount;
    uint32_t biCompression; /* 0: uncompressed */
    uint32_t biSizeImage;   /* may be 0 */
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed; /* entries of the colour table; 0: 2^biBitCount for 8 bits or fewer */
    uint32_t biClrImportant;
} SpiBitmapInfoHeader;

typedef struct SpiRgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved; /* 0 */
} SpiRgbQuad;

/* What GetPictureInfo reports. `info_text`, when not null, is a malloc'ed zero-terminated text
   (comments of the file) that the caller releases with free. */
typedef struct SpiPictureInfo {
    int32_t left; /* where the picture sits when shown, normally 0, 0 */
    int32_t top;
    int32_t width;  /* pixels */
    int32_t height; /* pixels, positive */
    uint16_t x_density; /* pixels per inch, 0 when unknown */
    uint16_t y_density;
    int16_t colour_depth; /* bits per pixel of the file */
    char* info_text;
} SpiPictureInfo;

/* Called by GetPicture as it goes: `done` of `total` steps. A non-zero result asks the plug-in to
   stop, which then answers SPI_ABORTED. */
typedef int32_t (*SpiProgress)(int32_t done, int32_t total, intptr_t user);

/* Writes the answer for information number `infono` into `buf` (at most `buflen` bytes, zero
   terminator included) and returns its length; returns 0 when there is no such information. */
SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen);
/* Non-zero when the plug-in reads the file `filename`, whose first SPI_HEAD_BYTES bytes are at
   `head2048` (zero-filled past the end of a shorter file). */
SPI_EXPORT int32_t IsSupported(const char* filename, const void* head2048);
SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info);
/* Decodes the picture. On SPI_SUCCESS *info_block and *bits_block hold the two malloc'ed blocks
   described above; on any other result nothing is left to free. `progress` may be null. */
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, void** info_block, void** bits_block,
                              SpiProgress progress, intptr_t user);
/* Shows the plug-in's own dialog owned by the window `parent`: `fnc` 1 its settings, 0 its about box. */
SPI_EXPORT int32_t ConfigurationDlg(uintptr_t parent, int32_t fnc);

typedef int32_t (*SpiGetPluginInfoFn)(int32_t, char*, int32_t);
typedef int32_t (*SpiIsSupportedFn)(const char*, const void*);
typedef int32_t (*SpiGetPictureInfoFn)(const char*, intptr_t, uint32_t, SpiPictureInfo*);
typedef int32_t (*SpiGetPictureFn)(const char*, intptr_t, uint32_t, void**, void**, SpiProgress, intptr_t);
typedef int32_t (*SpiConfigurationDlgFn)(uintptr_t, int32_t);

#ifdef __cplusplus
static_assert(sizeof(SpiBitmapInfoHeader) == 40, "the info header is 40 bytes");
static_assert(sizeof(SpiRgbQuad) == 4, "a colour table entry is 4 bytes");
#else
_Static_assert(sizeof(SpiBitmapInfoHeader) == 40, "the info header is 40 bytes");
_Static_assert(sizeof(SpiRgbQuad) == 4, "a colour table entry is 4 bytes");
#endif

#endif /* TESSAVO_INPUTS_SUSIE_SPI_H */
