#pragma once
// Photo-like pictures for the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/prepared_picture.h"

namespace bench {

// A 12-megapixel (4000 x 3000) picture by default: smooth gradients, edges and grain, so that
// it compresses roughly like a photograph.
std::vector<uint8_t> PhotoLikePixels(uint32_t width, uint32_t height);

void WritePpm(const std::string& path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

// R, G, B pixels as a prepared colour picture (copied).
engine::PreparedPicture Prepared(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

// The options of the default settings.
engine::EncoderOptions DefaultOptions();

}  // namespace bench
