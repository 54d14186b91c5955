#pragma once
// The words of a run's results, as a list of pictures shows them: what became of each picture,
// and the counts of a whole run; and the question asked before a run replaces a file.

#include <string>
#include <vector>

#include "pipeline/run_observer.h"

namespace messages {

// What became of a picture, in a word or two: "書き込み", "そのまま", "失敗" and the like.
std::string OutcomeWord(pipeline::ImageOutcome::Status status);
// Whether a picture did not end under its target: failed, skipped, stopped, not started, or
// written over the target at the lowest quality.
bool MissedTarget(pipeline::ImageOutcome::Status status);
// "書き込み 3 件, そのまま 1 件, スキップ 0 件, 失敗 1 件", with the stopped and never started
// ones after a stop.
std::string OutcomeCounts(const std::vector<pipeline::ImageOutcome>& outcomes);
std::string OutcomeCounts(const std::vector<pipeline::ImageOutcome::Status>& statuses);

// Asked before a run writes over the file named as its output (answered yes or no).
std::string ReplaceQuestion(const std::string& destination);

}  // namespace messages
