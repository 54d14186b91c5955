#pragma once
// Reads one JPEG file into the pixel buffer the encoder takes: R, G, B bytes, rows top to bottom.

#include <cstdint>
#include <string>

#include "engine/image_info.h"
#include "platform/memory.h"

namespace engine {

// The decoded pixels, or null on failure (the reason has been shown). `width` and `height` are set
// to 0 first and receive the image's dimensions as soon as libjpeg knows them.
platform::ByteBuffer DecodeJpegFile(const CodecHandle& handle, const std::string& path, uint32_t& width,
                                    uint32_t& height);

}  // namespace engine
