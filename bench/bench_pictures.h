#pragma once
// Photo-like pictures and the run records for the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/job_state.h"
#include "engine/run_records.h"
#include "engine/settings.h"

namespace bench {

// A 12-megapixel (4000 x 3000) picture by default: smooth gradients, edges and grain, so that
// it compresses roughly like a photograph.
std::vector<uint8_t> PhotoLikePixels(uint32_t width, uint32_t height);

void WritePpm(const std::string& path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

struct Records : engine::OwnedRunRecords {
    Records() { context.Simd = &adv.SimdEnabled; }
    void Prepare(uint32_t width, uint32_t height, uint64_t target_bytes);

    engine::OptionSettings option = engine::DefaultOptionSettings();
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    engine::SettingsPair settings{&option, &adv};
};

}  // namespace bench
