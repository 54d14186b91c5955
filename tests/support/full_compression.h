#pragma once
// A full compression written for the tests, independent of the engine's code: libjpeg with the
// encoder options applied the way the encoder applies them, one call after the other. It is the
// witness that trials of a transformed picture are the streams of a full compression.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "tests/support/pictures.h"

namespace testsupport {

struct FullStream {
    std::vector<uint8_t> bytes;
    std::string error;  // libjpeg's message when it refused
};

// `samples` are packed rows of `components` (3: RGB, 1: grey) bytes per pixel.
FullStream CompressInFull(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, int components,
                          const engine::EncoderOptions& options, int quality);

// The first channel of each pixel, as grey samples.
std::vector<uint8_t> FirstChannel(const Rgb& picture);

// The zero bytes stuffed after 0xFF in the coded data of a stream with a single scan.
size_t StuffedBytes(const std::vector<uint8_t>& stream);

}  // namespace testsupport
