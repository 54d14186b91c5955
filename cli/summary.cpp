/*
 * Turns the per-input results of a run into the closing report: tab-separated lines ending in the
 * counts for a person, or JSON for scripts. TextSummary writes one line per input, shaped by its
 * status. JsonObject builds one input's object; JsonSummary joins these into an array, and
 * JsonSetSummary puts them under "inputs" beside the set's facts. Paths go through the terminal
 * escape and JSON strings through the JSON escape. A JSON field that has no value for a status is
 * written as null rather than left out, so every object has the same keys.
 */
#include "cli/summary.h"

#include "cli/terminal_text.h"
#include "messages/catalogue.h"
#include "messages/outcomes.h"
#include "messages/wording.h"

namespace cli {
namespace {

using Status = pipeline::ImageOutcome::Status;

// The text column takes the status word from messages, while the JSON below takes pipeline's fixed
// status name.
std::string TextOf(const InputResult& result) { return messages::OutcomeWord(result.status); }

std::string JsonStatusOf(const InputResult& result) { return std::string(pipeline::StatusName(result.status)); }

// Joins width and height with `times`: 1920 and 1080 with "x" give "1920x1080", the "WxH" form the
// JSON carries.
std::string Dimensions(const pipeline::PictureSize& size, const char* times) {
    return std::to_string(size.width) + times + std::to_string(size.height);
}

}  // namespace

// WrittenOverTarget left a file but is not counted here, because that file is still over its
// target.
bool EndedUnderTarget(const InputResult& result) { return result.status == Status::Written || result.status == Status::Unchanged;
}

std::string TextSummary(const std::vector<InputResult>& results) {
    std::string text;
    std::vector<Status> statuses;
    for (const InputResult& result : results) {
        statuses.push_back(result.status);
        // An unchanged input has no quality, so the doubled tab leaves that column empty and the
        // size lines up with written inputs; the path falls back to the source when there is no
        // destination.
        if (result.status == Status::Unchanged) {
            text += TextOf(result) + "\t\t" + std::to_string(result.size) + " Byte\t" +
                    EscapeForTerminal(result.destination.empty() ? result.source : result.destination) + "\n";
        } else if (result.status == Status::Written || result.status == Status::WrittenOverTarget) {
            // Both written statuses show quality, size and destination; the shrink note is added
            // only when a smaller size was recorded.
            text += TextOf(result) + "\t" +
                    messages::Fill(messages::Tr("Cli", "品質 %1"), {std::to_string(result.quality)}) + "\t" +
                    std::to_string(result.size) + " Byte\t" + EscapeForTerminal(result.destination);
            if (!result.shrunk_to.Empty()) {
                text += "\t" + messages::Fill(
                                   messages::Tr("Cli", "縮小 %1×%2 → %3×%4"),
                                   {std::to_string(result.shrunk_from.width), std::to_string(result.shrunk_from.height),
                                    std::to_string(result.shrunk_to.width), std::to_string(result.shrunk_to.height)});
            }
            text += "\n";
        } else {
            // Other statuses have neither quality nor size: three tabs keep the source in the same
            // column as the other lines' paths.
            text += TextOf(result) + "\t\t\t" + EscapeForTerminal(result.source) + "\n";
        }
    }
    // A stopped run says what it left: begun and stopped, and never begun.
    text += messages::OutcomeCounts(statuses);
    text += "\n";
    return text;
}

std::string JsonObject(const InputResult& result) {
    const bool unchanged = result.status == Status::Unchanged;
    // The statuses that leave a file behind; only these get a destination and a size, and every
    // other status gets null.
    const bool has_output = unchanged || result.status == Status::Written || result.status == Status::WrittenOverTarget;
    std::string json = "{";
    json += "\"source\": \"" + EscapeForJson(result.source) + "\", ";
    json += "\"destination\": " + (has_output ? "\"" + EscapeForJson(result.destination) + "\"" : std::string("null")) + ", ";
    json += "\"status\": \"" + std::string(JsonStatusOf(result)) + "\", ";
    // The reason's name is written for every status, successes included.
    json += "\"reason\": \"" + std::string(engine::ReasonName(result.report.reason)) + "\", ";
    const std::string message = messages::Text(result.report, messages::Reader::command_line);
    // An empty message becomes null rather than an empty string.
    json += "\"message\": " + (message.empty() ? std::string("null") : "\"" + EscapeForJson(message) + "\"") + ", ";
    // Unchanged has output but no chosen quality, so its quality is null while its size is given.
    json += "\"quality\": " + (has_output && !unchanged ? std::to_string(result.quality) : std::string("null")) + ", ";
    json += "\"size\": " + (has_output ? std::to_string(result.size) : std::string("null")) + ", ";
    json += "\"target\": " + std::to_string(result.target) + ", ";
    // Both shrink fields follow shrunk_to alone: either both carry "WxH" or both are null.
    const bool shrunk = !result.shrunk_to.Empty();
    json += "\"shrunk_from\": " + (shrunk ? "\"" + Dimensions(result.shrunk_from, "x") + "\"" : std::string("null")) + ", ";
    json += "\"shrunk_to\": " + (shrunk ? "\"" + Dimensions(result.shrunk_to, "x") + "\"" : std::string("null")) + "}";
    return json;
}

std::string SetSummaryLine(const pipeline::SetOutcome& set) {
    using messages::Fill;
    using messages::Tr;
    const std::string budget = std::to_string(set.budget_bytes);
    switch (set.status) {
        case pipeline::SetOutcome::Status::Fits:
            return Fill(Tr("Cli", "合計 %1 Byte (目的サイズ %2 Byte), 共通の品質 %3, 画像 %4 枚"),
                        {std::to_string(set.total_bytes), budget, std::to_string(set.quality),
                         std::to_string(set.pictures)}) +
                   "\n";
        case pipeline::SetOutcome::Status::Unreachable:
            return Fill(Tr("Cli", "合計 %1 Byte (品質 %2, 目的サイズ %3 Byte) に収まらないため何も書き込みませんでした"),
                        {std::to_string(set.total_bytes), std::to_string(set.quality), budget}) +
                   "\n";
        case pipeline::SetOutcome::Status::Stopped:
            return Fill(Tr("Cli", "共通の品質が決まる前に中止したため何も書き込みませんでした (目的サイズ %1 Byte)"),
                        {budget}) +
                   "\n";
        // Empty leaves the switch for the zero-pictures line below, which any status outside the
        // four cases also reaches.
        case pipeline::SetOutcome::Status::Empty: break;
    }
    return Fill(Tr("Cli", "合計 0 Byte (目的サイズ %1 Byte), 画像 0 枚"), {budget}) + "\n";
}

std::string JsonSetSummary(const std::vector<InputResult>& results, const pipeline::SetOutcome& set) {
    using SetStatus = pipeline::SetOutcome::Status;
    // Any status that is not one of the first three is written as "empty", the same fallback the
    // text line uses.
    const char* status = set.status == SetStatus::Fits          ? "fits"
                         : set.status == SetStatus::Unreachable ? "unreachable"
                         : set.status == SetStatus::Stopped     ? "stopped"
                                                                : "empty";
    // A common quality exists only once one was decided, so Stopped and Empty give null.
    const bool has_quality = set.status == SetStatus::Fits || set.status == SetStatus::Unreachable;
    const bool shrunk = !set.shrunk_to.Empty();
    std::string json = "{\"set\": {";
    json += "\"status\": \"" + std::string(status) + "\", ";
    json += "\"quality\": " + (has_quality ? std::to_string(set.quality) : std::string("null")) + ", ";
    json += "\"total\": " + std::to_string(set.total_bytes) + ", ";
    json += "\"budget\": " + std::to_string(set.budget_bytes) + ", ";
    // A per-file target of 0 means none and is written as null.
    json += "\"per_file_target\": " + (set.per_file_bytes != 0 ? std::to_string(set.per_file_bytes) : std::string("null")) + ", ";
    json += "\"pictures\": " + std::to_string(set.pictures) + ", ";
    json += "\"shrunk_from\": " + (shrunk ? "\"" + Dimensions(set.shrunk_from, "x") + "\"" : std::string("null")) + ", ";
    json += "\"shrunk_to\": " + (shrunk ? "\"" + Dimensions(set.shrunk_to, "x") + "\"" : std::string("null")) + "},\n";
    json += "\"inputs\": [";
    // The first element is preceded by a line break and two spaces, each later one by a comma as
    // well. Two inputs give "[\n  {...},\n  {...}\n]" inside the object.
    for (size_t i = 0; i < results.size(); ++i) json += (i == 0 ? "\n  " : ",\n  ") + JsonObject(results[i]);
    // With no inputs the array closes at once as "[]".
    json += results.empty() ? "]}\n" : "\n]}\n";
    return json;
}

std::string JsonSummary(const std::vector<InputResult>& results) {
    std::string json = "[";
    // The same join as the set summary, without the surrounding object.
    for (size_t i = 0; i < results.size(); ++i) json += (i == 0 ? "\n  " : ",\n  ") + JsonObject(results[i]);
    json += results.empty() ? "]\n" : "\n]\n";
    return json;
}

}  // namespace cli
