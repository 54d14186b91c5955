/*
 * Copies a camera JPEG's Exif APP1 segment into a newly written output. FindExif locates the
 * segment's FF in the source, GetExifSize reads its length, ReadExif copies it into a caller's
 * buffer, and WriteExif splices it in after the output's FF D8. Each call opens the file on its
 * own, so the order is find, measure, read, then write. A failed step returns 0 or does nothing,
 * and two problems also show a box owned by OwnerWindow.
 */
#include "pipeline/exif_ctrl.h"

#include <cstdio>
#include <cstring>

#include "platform/file_stream.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/replacement_file.h"

namespace pipeline {
namespace {

using File = platform::FileStream;

// Offsets past INT64_MAX are refused before the cast, so the conversion to off_t cannot wrap into
// a negative seek.
bool SeekTo(std::FILE* file, uint64_t offset) {
    return offset <= static_cast<uint64_t>(INT64_MAX) && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace

uint64_t CExifCtrl::FindExif(const std::string& path) const {
    File file = platform::OpenForReading(path);
    if (!file) return 0;
    uint8_t start[2] = {};
    // A file that does not begin with FF D8 gets a warning box and is treated as having no Exif.
    if (std::fread(start, 1, 2, file.get()) != 2 || start[0] != 0xFF || start[1] != 0xD8) {
        platform::ShowMessage(OwnerWindow, "Jpegヘッダ情報が異常なためExif処理に失敗しました", platform::kAppTitle,
                              platform::kWarningStyle);
        return 0;
    }
    // A byte scan, not a walk along the segments' lengths: the first FF E1 or FF DA pair decides.
    std::FILE* in = file.get();
    for (int byte = std::getc(in); byte != EOF; byte = std::getc(in)) {
        if (byte != 0xFF) continue;
        const int marker = std::getc(in);
        if (marker == EOF) break;
        // Reaching FF DA, the start of the scan, means no Exif came before the image data.
        if (marker == 0xDA) return 0;
        if (marker != 0xE1) continue;
        uint8_t header[6] = {};  // two length bytes, then the identifier
        if (std::fread(header, 1, sizeof header, in) != sizeof header) return 0;
        // Only the first FF E1 is examined: if its identifier is not "Exif", the search ends with
        // 0.
        if (std::memcmp(header + 2, "Exif", 4) != 0) return 0;
        const off_t position = ftello(in);
        // The read stops 8 bytes past the FF (FF, E1, two length bytes, "Exif"). If the FF is at
        // 20, ftello gives 28 and 20 is returned.
        return position >= 8 ? static_cast<uint64_t>(position) - 8 : 0;
    }
    return 0;
}

uint64_t CExifCtrl::GetExifSize(const std::string& path, uint64_t offset) const {
    File file = platform::OpenForReading(path);
    uint8_t length[2] = {};
    if (file && SeekTo(file.get(), offset + 2)) {
        if (std::fread(length, 1, 2, file.get()) != 2) length[0] = length[1] = 0;
    }
    // The length field is big-endian and excludes the marker's two bytes: bytes 12 34 give 4660 +
    // 2 = 4662. If the open, seek or read fails, the result is 2.
    return static_cast<uint64_t>(length[0]) * 256 + length[1] + 2;
}

void CExifCtrl::ReadExif(uint8_t* buffer, const std::string& path, uint64_t offset, uint64_t size) const {
    File file = platform::OpenForReading(path);
    // An unopenable file or failed seek returns silently with the buffer untouched.
    if (!file || !SeekTo(file.get(), offset)) return;
    std::fread(buffer, 1, size, file.get());
}

void CExifCtrl::WriteExif(const uint8_t* buffer, const std::string& path, uint64_t size) const {
    File output = platform::OpenForReading(path);
    if (!output || fseeko(output.get(), 0, SEEK_END) != 0) return;
    const off_t end = ftello(output.get());
    // An output shorter than its own FF D8 is left as it is.
    if (end < 2) return;
    const uint64_t length = static_cast<uint64_t>(end);
    platform::ByteBuffer copy = platform::TryAllocate(length - 2);
    if (!copy) {
        platform::ShowMessage(OwnerWindow, "メモリ不足のためExif保存用バッファの確保に失敗しました",
                              platform::kAppTitle, platform::kErrorStyle);
        return;
    }
    // Everything after the encoder's FF D8 is held in memory. A short read returns before anything
    // is written.
    if (!SeekTo(output.get(), 2) || std::fread(copy.get(), 1, length - 2, output.get()) != length - 2) return;
    // The read handle is closed before the replacement is built over the same path.
    output.reset();

    // The whole file is built anew beside the output, so a failure leaves the encoder's output intact.
    platform::ReplacementFile spliced(path);
    if (!spliced.Open()) return;
    static constexpr uint8_t kStartOfImage[2] = {0xFF, 0xD8};
    std::fwrite(kStartOfImage, 1, 2, spliced.Stream());
    std::fwrite(buffer, 1, size, spliced.Stream());
    std::fwrite(copy.get(), 1, length - 2, spliced.Stream());
    spliced.Commit();
}

}  // namespace pipeline
