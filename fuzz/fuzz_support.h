#pragma once
// What the harnesses share: a check that ends the run as a finding (asserts are off in this
// build), a reader that takes fields off the front of the fuzzer's bytes, and a temporary folder
// of this process's own for the harnesses that go through files.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace fuzzsupport {

// A broken promise of the code under test: reported on stderr and turned into a crash, so that
// libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::fuzzsupport::Fail(#condition, __FILE__, __LINE__))

// Takes fixed-size fields from the front of the input; what is left is the payload. Missing bytes
// read as 0, so every input is usable.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | (static_cast<uint32_t>(U16()) << 16); }
    // The next `count` bytes, fewer when the input ends first.
    std::span<const uint8_t> Take(size_t count) {
        const size_t taken = count < size_ - at_ ? count : size_ - at_;
        const std::span<const uint8_t> piece(data_ + at_, taken);
        at_ += taken;
        return piece;
    }
    std::span<const uint8_t> Rest() { return Take(size_ - at_); }
    size_t Left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A folder of this process alone under the temporary directory, removed with its contents when
// the process ends normally (libFuzzer ends with exit() after -runs or -max_total_time).
class ProcessTempDir {
public:
    static const std::string& Path() {
        static ProcessTempDir dir;
        return dir.path_;
    }
    ProcessTempDir(const ProcessTempDir&) = delete;
    ProcessTempDir& operator=(const ProcessTempDir&) = delete;

private:
    ProcessTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessavo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) Fail("mkdtemp", __FILE__, __LINE__);
        path_ = pattern;
    }
    ~ProcessTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string path_;
};

// Writes the bytes as the whole file; false when that failed.
inline bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace fuzzsupport
