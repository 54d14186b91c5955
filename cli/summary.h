#pragma once
// What tessavo-cli tells at the end of a run: a line per input and the counts, or the same as
// JSON for scripts (one object per input: source, destination, status, quality, size, target).

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/run_observer.h"

namespace cli {

struct InputResult {
    std::string source;
    std::string destination;
    pipeline::ImageOutcome::Status status = pipeline::ImageOutcome::Status::Failed;
    int32_t quality = 0;
    uint64_t size = 0;
    uint64_t target = 0;
};

// Whether the input ended under its target: written, or already small enough.
bool EndedUnderTarget(const InputResult& result);

std::string TextSummary(const std::vector<InputResult>& results);
std::string JsonSummary(const std::vector<InputResult>& results);

}  // namespace cli
