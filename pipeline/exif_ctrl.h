#pragma once
// Carries a camera JPEG's Exif APP1 segment into the output: find it, measure it, read it before
// the output is written, and insert it right after the output's start-of-image marker.

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace pipeline {

class CExifCtrl {
public:
    explicit CExifCtrl(platform::WindowHandle owner) : OwnerWindow(owner) {}
    virtual ~CExifCtrl() = default;

    // Offset of the FF of the Exif APP1 marker, or 0 (none found, unreadable file, bad header).
    uint64_t FindExif(const std::string& path) const;
    // The segment's size in bytes: its length field + 2.
    uint64_t GetExifSize(const std::string& path, uint64_t offset) const;
    // Reads `size` bytes from `offset`; a short file leaves the rest of the buffer as it was.
    void ReadExif(uint8_t* buffer, const std::string& path, uint64_t offset, uint64_t size) const;
    // Rebuilds the output as FF D8, the segment, then everything the encoder wrote after its own
    // FF D8. The new file replaces the output only once it is complete.
    void WriteExif(const uint8_t* buffer, const std::string& path, uint64_t size) const;

    platform::WindowHandle OwnerWindow;
};

}  // namespace pipeline
