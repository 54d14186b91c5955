#pragma once
// The search for the highest JPEG quality whose stream stays under the target size.

#include <cstdint>

#include "engine/job_state.h"

namespace engine {

// Trials in memory at 100 and 0, optionally coarse steps down from 100, optionally one at the
// lowest allowed quality, then one quality at a time down; writes the destination (Paths element 1)
// at the quality found. Returns kSearchFinished, kSearchFailed or kSearchAtLowestQuality.
int CompressToTargetSize(const uint8_t* pixels, JobState& job);

}  // namespace engine
