#pragma once
// What tessavo-cli tells at the end of a run: a line per input and the counts, or the same as
// JSON for scripts (one object per input: source, destination, status, reason, message, quality,
// size, target, and shrunk_from and shrunk_to, "WxH" or null).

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
    // Written smaller because no quality brought it under the target (both empty otherwise).
    pipeline::PictureSize shrunk_from;
    pipeline::PictureSize shrunk_to;
    // Why it ended so: its name and its words go into the JSON.
    engine::Report report;
};

// Whether the input ended under its target: written, or already small enough.
bool EndedUnderTarget(const InputResult& result);

std::string TextSummary(const std::vector<InputResult>& results);
std::string JsonSummary(const std::vector<InputResult>& results);
// A set under one budget: the line after the summary (common quality, total, budget), and the
// JSON summary as an object, the set's facts under "set" and the inputs under "inputs".
std::string SetSummaryLine(const pipeline::SetOutcome& set);
std::string JsonSetSummary(const std::vector<InputResult>& results, const pipeline::SetOutcome& set);
// One input's object, on one line: an element of the summary, and a line of --json-lines.
std::string JsonObject(const InputResult& result);

}  // namespace cli
