// Small plug-ins for the host's tests, one source built in several variants (TEST_VARIANT).
//
// The test format: "TSTF", the byte counts of the info block and of the bits block (32-bit
// little-endian; 0xFFFFFFFF for a null block), then the two blocks. A decoding variant hands them
// to the host exactly as they are, in blocks malloc'ed to exactly that size, so that a test file
// can carry any header, sensible or not, and the host's checks meet real block sizes.
//
// Every variant also records what the host handed it, for the tests to read back through the
// Test* functions.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>

#include "inputs/susie/spi.h"

namespace {

enum Claims { kNever, kTestFormat, kEverything };
enum Decodes { kFails, kVerbatim, kInverted };

struct Variant {
    const char* version;
    const char* patterns[2];
    Claims claims;
    Decodes decodes;
};

#if TEST_VARIANT == 1  // a reader of the test format with a settings dialog
constexpr Variant kVariant{"00IN", {"*.tst", nullptr}, kTestFormat, kVerbatim};
#define TEST_HAS_CONFIGURATION 1
#elif TEST_VARIANT == 2  // the same reader without one, telling the picture's size beforehand
constexpr Variant kVariant{"00IN", {"*.tsn", nullptr}, kTestFormat, kVerbatim};
#define TEST_HAS_PICTURE_INFO 1
#elif TEST_VARIANT == 3  // an archive plug-in
constexpr Variant kVariant{"00AM", {"*.arc", nullptr}, kEverything, kVerbatim};
#define TEST_HAS_CONFIGURATION 1
#elif TEST_VARIANT == 4  // claims every file and decodes none
constexpr Variant kVariant{"00IN", {"*.*", nullptr}, kEverything, kFails};
#elif TEST_VARIANT == 5  // declares two patterns
constexpr Variant kVariant{"00IN", {"*.tw1", "*.tw2"}, kNever, kFails};
#elif TEST_VARIANT == 6  // claims nothing, yet decodes the test format (inverting every byte of the rows)
constexpr Variant kVariant{"00IN", {"*.tsi", nullptr}, kNever, kInverted};
#elif TEST_VARIANT == 7  // an import plug-in without GetPicture
constexpr Variant kVariant{"00IN", {"*.tgp", nullptr}, kEverything, kFails};
#define TEST_WITHOUT_GET_PICTURE 1
#elif TEST_VARIANT == 8  // a reader whose GetPicture, while the test holds pictures, waits to be let go
constexpr Variant kVariant{"00IN", {"*.tsh", nullptr}, kTestFormat, kVerbatim};
#define TEST_HOLDS_PICTURES 1
#else
#error "TEST_VARIANT must name a variant"
#endif

constexpr uint32_t kNullBlock = 0xFFFFFFFFu;

char last_name[512];
unsigned char last_head[SPI_HEAD_BYTES];
int32_t is_supported_calls = 0;
int32_t get_picture_calls = 0;
uintptr_t last_parent = 0;
int32_t last_function = -1;

// A test holds pictures to act while a run waits inside a plug-in: every GetPicture waits while
// they are held, and tells the test that it does.
std::mutex hold_mutex;
std::condition_variable hold_changed;
bool holding = false;
int32_t waiting = 0;

[[maybe_unused]] void WaitWhileHeld() {
    std::unique_lock lock(hold_mutex);
    if (!holding) return;
    ++waiting;
    hold_changed.wait(lock, [] { return !holding; });
    --waiting;
}

uint32_t ReadLe32(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

void RememberName(const char* name) {
    std::strncpy(last_name, name ? name : "", sizeof(last_name) - 1);
    last_name[sizeof(last_name) - 1] = '\0';
}

// The whole file, malloc'ed; null when it cannot be read.
unsigned char* ReadWhole(const char* name, size_t& size) {
    std::FILE* file = std::fopen(name, "rb");
    if (!file) return nullptr;
    size_t capacity = 4096;
    size = 0;
    unsigned char* data = static_cast<unsigned char*>(std::malloc(capacity));
    while (data) {
        if (size == capacity) {
            capacity *= 2;
            unsigned char* grown = static_cast<unsigned char*>(std::realloc(data, capacity));
            if (!grown) {
                std::free(data);
                data = nullptr;
                break;
            }
            data = grown;
        }
        const size_t got = std::fread(data + size, 1, capacity - size, file);
        if (got == 0) break;
        size += got;
    }
    std::fclose(file);
    return data;
}

// One block of `bytes` from `from`, or null for kNullBlock.
bool CopyBlock(const unsigned char* from, uint32_t bytes, void** block) {
    *block = nullptr;
    if (bytes == kNullBlock) return true;
    *block = std::malloc(bytes);
    if (!*block && bytes != 0) return false;
    if (bytes != 0) std::memcpy(*block, from, bytes);
    return true;
}

[[maybe_unused]] int32_t DecodeTestFile(const char* name, void** info_block, void** bits_block) {
    size_t size = 0;
    unsigned char* data = ReadWhole(name, size);
    if (!data) return SPI_READ_ERROR;
    int32_t result = SPI_UNKNOWN_FORMAT;
    if (size >= 12 && std::memcmp(data, "TSTF", 4) == 0) {
        const uint32_t info_bytes = ReadLe32(data + 4);
        const uint32_t bits_bytes = ReadLe32(data + 8);
        const uint64_t info_stored = info_bytes == kNullBlock ? 0 : info_bytes;
        const uint64_t bits_stored = bits_bytes == kNullBlock ? 0 : bits_bytes;
        result = SPI_BROKEN_DATA;
        if (12 + info_stored + bits_stored <= size) {
            void* info = nullptr;
            void* bits = nullptr;
            if (CopyBlock(data + 12, info_bytes, &info) && CopyBlock(data + 12 + info_stored, bits_bytes, &bits)) {
                if (kVariant.decodes == kInverted && bits) {
                    unsigned char* bytes = static_cast<unsigned char*>(bits);
                    for (uint64_t i = 0; i < bits_stored; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
                }
                *info_block = info;
                *bits_block = bits;
                result = SPI_SUCCESS;
            } else {
                std::free(info);
                std::free(bits);
                result = SPI_NO_MEMORY;
            }
        }
    }
    std::free(data);
    return result;
}

}  // namespace

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
    const char* answer = nullptr;
    if (infono == 0) answer = kVariant.version;
    if (infono == 1) answer = "test plug-in";
    if (infono >= 2 && infono % 2 == 0 && infono / 2 - 1 < 2) answer = kVariant.patterns[infono / 2 - 1];
    if (infono >= 3 && infono % 2 == 1 && infono / 2 - 1 < 2 && kVariant.patterns[infono / 2 - 1]) answer = "test files";
    if (!answer || buflen <= 0) return 0;
    std::strncpy(buf, answer, static_cast<size_t>(buflen) - 1);
    buf[buflen - 1] = '\0';
    return static_cast<int32_t>(std::strlen(buf));
}

SPI_EXPORT int32_t IsSupported(const char* filename, const void* head2048) {
    ++is_supported_calls;
    RememberName(filename);
    std::memcpy(last_head, head2048, sizeof(last_head));
    switch (kVariant.claims) {
        case kNever:
            return 0;
        case kTestFormat:
            return std::memcmp(head2048, "TSTF", 4) == 0 ? 1 : 0;
        case kEverything:
            return 1;
    }
    return 0;
}

#ifdef TEST_HAS_PICTURE_INFO
// The width and height of the file's info block.
SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info) {
    if (len != 0 || flag != SPI_INPUT_FILE || !info) return SPI_INTERNAL_ERROR;
    size_t size = 0;
    unsigned char* data = ReadWhole(buf, size);
    if (!data) return SPI_READ_ERROR;
    int32_t result = SPI_UNKNOWN_FORMAT;
    if (size >= 12 + 12 && std::memcmp(data, "TSTF", 4) == 0 && ReadLe32(data + 4) >= 12) {
        *info = SpiPictureInfo{};
        info->width = static_cast<int32_t>(ReadLe32(data + 12 + 4));
        const int32_t height = static_cast<int32_t>(ReadLe32(data + 12 + 8));
        info->height = height < 0 ? -height : height;  // rows from the top count as many
        result = SPI_SUCCESS;
    }
    std::free(data);
    return result;
}
#else
SPI_EXPORT int32_t GetPictureInfo(const char*, intptr_t, uint32_t, SpiPictureInfo*) { return SPI_NOT_IMPLEMENTED; }
#endif

#ifndef TEST_WITHOUT_GET_PICTURE
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, void** info_block, void** bits_block,
                              SpiProgress progress, intptr_t user) {
    ++get_picture_calls;
    RememberName(buf);
    // The host asks for a file from its start, without progress reports.
    if (len != 0 || flag != SPI_INPUT_FILE || progress != nullptr || user != 0) return SPI_INTERNAL_ERROR;
    if (kVariant.decodes == kFails) return SPI_UNKNOWN_FORMAT;
#ifdef TEST_HOLDS_PICTURES
    WaitWhileHeld();
#endif
    return DecodeTestFile(buf, info_block, bits_block);
}
#endif

#ifdef TEST_HAS_CONFIGURATION
SPI_EXPORT int32_t ConfigurationDlg(uintptr_t parent, int32_t fnc) {
    last_parent = parent;
    last_function = fnc;
    return 0;
}
#endif

// What the host handed over last, for the tests.
SPI_EXPORT void TestLastName(char* out, size_t size) {
    std::strncpy(out, last_name, size - 1);
    out[size - 1] = '\0';
}
SPI_EXPORT void TestLastHead(unsigned char* out) { std::memcpy(out, last_head, sizeof(last_head)); }
SPI_EXPORT void TestCalls(int32_t* is_supported, int32_t* get_picture) {
    *is_supported = is_supported_calls;
    *get_picture = get_picture_calls;
}
SPI_EXPORT void TestLastConfiguration(uintptr_t* parent, int32_t* function) {
    *parent = last_parent;
    *function = last_function;
}
// Holds the pictures (GetPicture waits) or lets the waiting ones go; and how many wait.
SPI_EXPORT void TestHoldPictures(int32_t hold) {
    {
        const std::lock_guard lock(hold_mutex);
        holding = hold != 0;
    }
    hold_changed.notify_all();
}
SPI_EXPORT int32_t TestPicturesWaiting() {
    const std::lock_guard lock(hold_mutex);
    return waiting;
}
