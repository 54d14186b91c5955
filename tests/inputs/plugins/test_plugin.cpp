// Small plug-ins for the host's tests, one source built in several variants (TEST_VARIANT).
//
// The test format: "TSTF", the byte counts of the info block and of the bits block (32-bit
// little-endian; 0xFFFFFFFF for a null block), then the two blocks. A decoding variant hands them
// to the host exactly as they are, in blocks malloc'ed to exactly that size, so that a test file
// can carry any header, sensible or not, and the host's checks meet real block sizes.
//
// The host runs each plug-in in a helper process, so a variant cannot tell a test what it saw
// through memory: it writes it into files beside its own file ("<plug-in>.calls", ".head", ...),
// which the tests read back (tests/inputs/plugin_fixture.h). Every call into the plug-in also
// takes a lock on "<plug-in>.busy" and notes when another call held it (plug-ins are promised
// never to be called at the same time), and the process it runs in.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
#elif TEST_VARIANT == 9  // a reader that misbehaves as a file of its format tells it (see Misbehave)
constexpr Variant kVariant{"00IN", {"*.tsf", nullptr}, kTestFormat, kVerbatim};
#define TEST_MISBEHAVES 1
#elif TEST_VARIANT == 10  // a reader that takes a while over each picture
constexpr Variant kVariant{"00IN", {"*.tss", nullptr}, kTestFormat, kVerbatim};
#define TEST_SLOW 1
#else
#error "TEST_VARIANT must name a variant"
#endif

constexpr uint32_t kNullBlock = 0xFFFFFFFFu;

// This plug-in's own file, found from the mapping of its code: the name it was loaded under may
// be one of /proc/self/fd.
std::string OwnFile() {
    static const std::string own = [] {
        const auto here = reinterpret_cast<uintptr_t>(&OwnFile);
        std::FILE* maps = std::fopen("/proc/self/maps", "r");
        if (!maps) return std::string();
        char line[4096 + 128];
        std::string found;
        while (found.empty() && std::fgets(line, sizeof line, maps)) {
            unsigned long start = 0;
            unsigned long end = 0;
            int name_at = 0;
            if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &name_at) < 2) continue;
            if (here < start || here >= end || name_at <= 0) continue;
            found = line + name_at;
            while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) found.pop_back();
        }
        std::fclose(maps);
        return found;
    }();
    return own;
}

std::string Record(const char* what) { return OwnFile() + "." + what; }

void Append(const std::string& line) {
    const int fd = open(Record("calls").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string whole = line + "\n";
    [[maybe_unused]] const ssize_t written = write(fd, whole.data(), whole.size());
    close(fd);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Held for the length of one call: a second call while it is held, from whichever thread or
// process, is noted.
class CallScope {
public:
    CallScope() : fd_(open(Record("busy").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) Append("Concurrent");
        Append("Process\t" + std::to_string(getpid()));
    }
    ~CallScope() {
        if (fd_ >= 0) close(fd_);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    int fd_;
};

[[maybe_unused]] void Pause(int milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }

// While the test holds pictures (the file "<plug-in>.hold" exists), waits, showing that it does
// with "<plug-in>.waiting". A stop is not noticed: the host has to wait or end the helper.
[[maybe_unused]] void WaitWhileHeld() {
    if (!Exists(Record("hold"))) return;
    const std::string waiting = Record("waiting");
    close(open(waiting.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    while (Exists(Record("hold"))) Pause(2);
    unlink(waiting.c_str());
}

uint32_t ReadLe32(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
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

#ifdef TEST_MISBEHAVES
// A file "FAULT <entry point> <deed>" makes the plug-in claim it and, in that entry point
// (IsSupported or GetPicture), do the deed: "segv" or "abort" (crash), "exit" (_exit(0)), "hang"
// (wait for ever, deaf to a stop), "spin" (work until the progress callback asks it to stop),
// "nomemory" (fail as out of memory) or "fds" (note every open descriptor and fail).
constexpr char kFault[] = "FAULT ";

bool Faulty(const void* head) { return std::memcmp(head, kFault, sizeof kFault - 1) == 0; }

int32_t Misbehave(const char* head, const char* entry_point, SpiProgress progress, intptr_t user) {
    const size_t entry_length = std::strlen(entry_point);
    if (!Faulty(head) || std::strncmp(head + sizeof kFault - 1, entry_point, entry_length) != 0) return -1;
    const char* deed = head + sizeof kFault - 1 + entry_length + 1;
    if (std::strncmp(deed, "segv", 4) == 0) raise(SIGSEGV);
    if (std::strncmp(deed, "abort", 5) == 0) std::abort();
    if (std::strncmp(deed, "exit", 4) == 0) _exit(0);
    if (std::strncmp(deed, "hang", 4) == 0) {
        for (;;) pause();
    }
    if (std::strncmp(deed, "fds", 3) == 0) {
        // What the process has open, for the tests of what the helper keeps of the program's.
        if (DIR* fds = opendir("/proc/self/fd")) {
            const int own = dirfd(fds);
            while (const dirent* entry = readdir(fds)) {
                if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
                char target[4096] = {};
                const std::string link = std::string("/proc/self/fd/") + entry->d_name;
                [[maybe_unused]] const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
                Append(std::string("Descriptor\t") + entry->d_name + "\t" + target);
            }
            closedir(fds);
        }
        return SPI_UNKNOWN_FORMAT;
    }
    if (std::strncmp(deed, "nomemory", 8) == 0) return SPI_NO_MEMORY;
    if (std::strncmp(deed, "spin", 4) == 0) {
        for (int32_t step = 0;; ++step) {
            if (progress && progress(step, step + 1, user) != 0) return SPI_ABORTED;
            Pause(5);
        }
    }
    return -1;
}
#endif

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
    const CallScope scope;
    Append(std::string("IsSupported\t") + (filename ? filename : ""));
    const int head = open(Record("head").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (head >= 0) {
        [[maybe_unused]] const ssize_t written = write(head, head2048, SPI_HEAD_BYTES);
        close(head);
    }
#ifdef TEST_MISBEHAVES
    Misbehave(static_cast<const char*>(head2048), "IsSupported", nullptr, 0);
    if (Faulty(head2048)) return 1;
#endif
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
    const CallScope scope;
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
                              SpiProgress progress, [[maybe_unused]] intptr_t user) {
    const CallScope scope;
    Append(std::string("GetPicture\t") + (buf ? buf : ""));
    // The host asks for a file from its start, with a progress callback that carries its stop.
    if (len != 0 || flag != SPI_INPUT_FILE || progress == nullptr) return SPI_INTERNAL_ERROR;
    if (kVariant.decodes == kFails) return SPI_UNKNOWN_FORMAT;
#ifdef TEST_MISBEHAVES
    char head[64] = {};
    if (std::FILE* file = std::fopen(buf, "rb")) {
        [[maybe_unused]] const size_t got = std::fread(head, 1, sizeof head - 1, file);
        std::fclose(file);
    }
    const int32_t result = Misbehave(head, "GetPicture", progress, user);
    if (result >= 0) return result;
#endif
#ifdef TEST_HOLDS_PICTURES
    WaitWhileHeld();
#endif
#ifdef TEST_SLOW
    Pause(20);
#endif
    return DecodeTestFile(buf, info_block, bits_block);
}
#endif

#ifdef TEST_HAS_CONFIGURATION
SPI_EXPORT int32_t ConfigurationDlg(uintptr_t parent, int32_t fnc) {
    const CallScope scope;
    Append("Configuration\t" + std::to_string(parent) + "\t" + std::to_string(fnc));
    return 0;
}
#endif
