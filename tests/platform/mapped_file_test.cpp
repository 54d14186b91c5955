#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <numeric>

#include "tests/platform/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;
using Refusal = platform::MappedFile::Refusal;

constexpr uint64_t kGigabyte = 1ull << 30;

// Bytes this process has read through system calls so far (mapped pages are not counted).
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        uint64_t value = 0;
        io >> value;
        if (key == "rchar:") return value;
    }
    return 0;
}

bool IsJpegStart(std::span<const uint8_t> head) { return head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8; }

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    bytes[0] = 0xFF, bytes[1] = 0xD8;
    return bytes;
}

TEST(MappedFile, TheFileIsMappedOnceItsFirstBytesAreAccepted) {
    TempDir dir;
    const std::vector<uint8_t> bytes = Pattern(300000);
    testsupport::WriteFile(dir / "photo.jpg", bytes);
    std::vector<uint8_t> shown;
    platform::MappedFileOpening opening = platform::MapFileForReading(dir / "photo.jpg", 2048, [&](auto head) {
        shown.assign(head.begin(), head.end());
        return IsJpegStart(head);
    });
    ASSERT_TRUE(opening.file);
    EXPECT_EQ(opening.refusal, Refusal::None);
    EXPECT_EQ(shown, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048));
    const std::span<const uint8_t> mapped = opening.file->Bytes();
    EXPECT_TRUE(std::equal(mapped.begin(), mapped.end(), bytes.begin(), bytes.end()));
    EXPECT_EQ(opening.file->Version(), platform::VersionOf(dir / "photo.jpg"));
    EXPECT_TRUE(opening.file->Intact());
    // Moved, it stays the same mapping.
    platform::MappedFile moved = std::move(*opening.file);
    EXPECT_EQ(moved.Bytes().data(), mapped.data());
    EXPECT_TRUE(moved.Intact());
}

// A 3 GB disk image named like a picture is refused after its first bytes, and a 3 GB file that
// starts like a picture is mapped, not read: neither is read through.
TEST(MappedFile, ALargeFileIsNeitherReadNorHeld) {
    TempDir dir;
    for (const bool starts_like_a_picture : {false, true}) {
        const std::string path = dir / "disk.jpg";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << (starts_like_a_picture ? "\xFF\xD8" : "PK");
        }
        ASSERT_EQ(truncate(path.c_str(), 3 * kGigabyte), 0);
        const uint64_t read_before = BytesRead();
        const platform::MappedFileOpening opening = platform::MapFileForReading(path, 2, IsJpegStart);
        EXPECT_LT(BytesRead() - read_before, 65536u);
        if (starts_like_a_picture) {
            ASSERT_TRUE(opening.file);
            EXPECT_EQ(opening.file->Bytes().size(), 3 * kGigabyte);
        } else {
            EXPECT_FALSE(opening.file);
            EXPECT_EQ(opening.refusal, Refusal::NotAccepted);
        }
    }
}

TEST(MappedFile, OnlyARegularFileIsOpened) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.jpg").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir / "folder.jpg").c_str(), 0755), 0);
    const struct {
        std::string name;
        Refusal refusal;
        int error;
    } cases[] = {{"fifo.jpg", Refusal::NotRegularFile, 0},  // refused at once, never waited on
                 {"folder.jpg", Refusal::NotRegularFile, 0},
                 {"missing.jpg", Refusal::CannotOpen, ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::MappedFileOpening opening = platform::MapFileForReading(dir / c.name, 2, [](auto) { return true; });
        EXPECT_FALSE(opening.file);
        EXPECT_EQ(opening.refusal, c.refusal);
        EXPECT_EQ(opening.error, c.error);
    }
}

// A file shorter than the head is shown whole; an empty one maps to no bytes.
TEST(MappedFile, AShortFileShowsWhatItHas) {
    TempDir dir;
    for (const std::string& content : {std::string("\xFF"), std::string()}) {
        testsupport::WriteText(dir / "short.jpg", content);
        size_t shown = 99;
        const platform::MappedFileOpening opening = platform::MapFileForReading(dir / "short.jpg", 2048, [&](auto head) {
            shown = head.size();
            return true;
        });
        ASSERT_TRUE(opening.file);
        EXPECT_EQ(shown, content.size());
        EXPECT_EQ(opening.file->Bytes().size(), content.size());
        EXPECT_TRUE(opening.file->Intact());
    }
}

// Someone cuts the file short while it is mapped: the pages past the new end read as zeros
// instead of ending the process with SIGBUS, and the file is not intact. So is one rewritten meanwhile.
TEST(MappedFile, AFileCutShortOrChangedWhileMappedIsNotIntact) {
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    const std::vector<uint8_t> bytes = Pattern(1 << 20);
    testsupport::WriteFile(path, bytes);
    platform::MappedFileOpening opening = platform::MapFileForReading(path, 2, IsJpegStart);
    ASSERT_TRUE(opening.file);
    const std::span<const uint8_t> mapped = opening.file->Bytes();
    ASSERT_EQ(truncate(path.c_str(), 5000), 0);
    const uint64_t sum = std::accumulate(mapped.begin(), mapped.end(), uint64_t{0});
    const uint64_t kept = std::accumulate(bytes.begin(), bytes.begin() + 5000, uint64_t{0});
    EXPECT_EQ(sum, kept);
    EXPECT_FALSE(opening.file->Intact());

    testsupport::WriteFile(path, bytes);
    platform::MappedFileOpening again = platform::MapFileForReading(path, 2, IsJpegStart);
    ASSERT_TRUE(again.file);
    EXPECT_TRUE(again.file->Intact());
    const timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(again.file->Intact());
}

// Only faults in a mapped file are mended: any other bus error ends the process as it always did.
TEST(MappedFile, OtherBusErrorsStillEndTheProcess) {
    TempDir dir;
    const std::string path = dir / "other";
    testsupport::WriteFile(path, Pattern(1 << 16));
    const testsupport::ChildEnd end = testsupport::InChild([&]() -> std::string {
        // A mapped file of ours first, so that the handler is there.
        const platform::MappedFileOpening opening = platform::MapFileForReading(path, 2, IsJpegStart);
        if (!opening.file) return "not mapped";
        const int fd = open(path.c_str(), O_RDONLY);
        auto* raw = static_cast<volatile const uint8_t*>(mmap(nullptr, 1 << 16, PROT_READ, MAP_SHARED, fd, 0));
        if (ftruncate(open(path.c_str(), O_WRONLY), 0) != 0) return "not cut";
        return "read " + std::to_string(raw[40000]);
    });
    EXPECT_EQ(end.report, "");  // the read never returned
    // Ended by the bus error, or by the handler that was there before ours (a sanitizer's).
    EXPECT_TRUE(end.signal == SIGBUS || end.exit_status > 0) << end.signal << " " << end.exit_status;
}

}  // namespace
