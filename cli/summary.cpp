#include "cli/summary.h"

#include "cli/terminal_text.h"
#include "messages/wording.h"

namespace cli {
namespace {

using Status = pipeline::ImageOutcome::Status;

const char* TextOf(const InputResult& result) {
    switch (result.status) {
        case Status::Written: return "書き込み";
        case Status::Unchanged: return "そのまま";
        case Status::WrittenOverTarget: return "書き込み (品質の下限値、目的サイズ超過)";
        case Status::Skipped: return "スキップ";
        case Status::Stopped: return "中止";
        case Status::NotStarted: return "未処理";
        case Status::Failed: break;
    }
    return "失敗";
}

std::string JsonStatusOf(const InputResult& result) { return std::string(pipeline::StatusName(result.status)); }

std::string Dimensions(const pipeline::PictureSize& size, const char* times) {
    return std::to_string(size.width) + times + std::to_string(size.height);
}

}  // namespace

bool EndedUnderTarget(const InputResult& result) { return result.status == Status::Written || result.status == Status::Unchanged;
}

std::string TextSummary(const std::vector<InputResult>& results) {
    std::string text;
    int written = 0, unchanged = 0, skipped = 0, failed = 0, stopped = 0, not_started = 0;
    for (const InputResult& result : results) {
        if (result.status == Status::Unchanged) {
            ++unchanged;
            text += std::string(TextOf(result)) + "\t\t" + std::to_string(result.size) + " Byte\t" +
                    EscapeForTerminal(result.destination.empty() ? result.source : result.destination) + "\n";
        } else if (result.status == Status::Written || result.status == Status::WrittenOverTarget) {
            ++written;
            text += std::string(TextOf(result)) + "\t品質 " + std::to_string(result.quality) + "\t" +
                    std::to_string(result.size) + " Byte\t" + EscapeForTerminal(result.destination);
            if (!result.shrunk_to.Empty()) {
                text += "\t縮小 " + Dimensions(result.shrunk_from, "×") + " → " + Dimensions(result.shrunk_to, "×");
            }
            text += "\n";
        } else {
            switch (result.status) {
                case Status::Skipped: ++skipped; break;
                case Status::Stopped: ++stopped; break;
                case Status::NotStarted: ++not_started; break;
                default: ++failed; break;
            }
            text += std::string(TextOf(result)) + "\t\t\t" + EscapeForTerminal(result.source) + "\n";
        }
    }
    text += "書き込み " + std::to_string(written) + " 件, ";
    if (unchanged > 0) text += "そのまま " + std::to_string(unchanged) + " 件, ";
    text += "スキップ " + std::to_string(skipped) + " 件, 失敗 " + std::to_string(failed) + " 件";
    // A stopped run says what it left: begun and stopped, and never begun.
    if (stopped + not_started > 0) {
        text += ", 中止 " + std::to_string(stopped) + " 件, 未処理 " + std::to_string(not_started) + " 件";
    }
    text += "\n";
    return text;
}

std::string JsonObject(const InputResult& result) {
    const bool unchanged = result.status == Status::Unchanged;
    const bool has_output = unchanged || result.status == Status::Written || result.status == Status::WrittenOverTarget;
    std::string json = "{";
    json += "\"source\": \"" + EscapeForJson(result.source) + "\", ";
    json += "\"destination\": " + (has_output ? "\"" + EscapeForJson(result.destination) + "\"" : std::string("null")) + ", ";
    json += "\"status\": \"" + std::string(JsonStatusOf(result)) + "\", ";
    json += "\"reason\": \"" + std::string(engine::ReasonName(result.report.reason)) + "\", ";
    const std::string message = messages::Text(result.report, messages::Reader::command_line);
    json += "\"message\": " + (message.empty() ? std::string("null") : "\"" + EscapeForJson(message) + "\"") + ", ";
    json += "\"quality\": " + (has_output && !unchanged ? std::to_string(result.quality) : std::string("null")) + ", ";
    json += "\"size\": " + (has_output ? std::to_string(result.size) : std::string("null")) + ", ";
    json += "\"target\": " + std::to_string(result.target) + ", ";
    const bool shrunk = !result.shrunk_to.Empty();
    json += "\"shrunk_from\": " + (shrunk ? "\"" + Dimensions(result.shrunk_from, "x") + "\"" : std::string("null")) + ", ";
    json += "\"shrunk_to\": " + (shrunk ? "\"" + Dimensions(result.shrunk_to, "x") + "\"" : std::string("null")) + "}";
    return json;
}

std::string SetSummaryLine(const pipeline::SetOutcome& set) {
    const std::string budget = "目的サイズ " + std::to_string(set.budget_bytes) + " Byte";
    switch (set.status) {
        case pipeline::SetOutcome::Status::Fits:
            return "合計 " + std::to_string(set.total_bytes) + " Byte (" + budget + "), 共通の品質 " +
                   std::to_string(set.quality) + ", 画像 " + std::to_string(set.pictures) + " 枚\n";
        case pipeline::SetOutcome::Status::Unreachable:
            return "合計 " + std::to_string(set.total_bytes) + " Byte (品質 " + std::to_string(set.quality) + ", " + budget +
                   ") に収まらないため何も書き込みませんでした\n";
        case pipeline::SetOutcome::Status::Stopped:
            return "共通の品質が決まる前に中止したため何も書き込みませんでした (" + budget + ")\n";
        case pipeline::SetOutcome::Status::Empty: break;
    }
    return "合計 0 Byte (" + budget + "), 画像 0 枚\n";
}

std::string JsonSetSummary(const std::vector<InputResult>& results, const pipeline::SetOutcome& set) {
    using SetStatus = pipeline::SetOutcome::Status;
    const char* status = set.status == SetStatus::Fits          ? "fits"
                         : set.status == SetStatus::Unreachable ? "unreachable"
                         : set.status == SetStatus::Stopped     ? "stopped"
                                                                : "empty";
    const bool has_quality = set.status == SetStatus::Fits || set.status == SetStatus::Unreachable;
    const bool shrunk = !set.shrunk_to.Empty();
    std::string json = "{\"set\": {";
    json += "\"status\": \"" + std::string(status) + "\", ";
    json += "\"quality\": " + (has_quality ? std::to_string(set.quality) : std::string("null")) + ", ";
    json += "\"total\": " + std::to_string(set.total_bytes) + ", ";
    json += "\"budget\": " + std::to_string(set.budget_bytes) + ", ";
    json += "\"per_file_target\": " + (set.per_file_bytes != 0 ? std::to_string(set.per_file_bytes) : std::string("null")) + ", ";
    json += "\"pictures\": " + std::to_string(set.pictures) + ", ";
    json += "\"shrunk_from\": " + (shrunk ? "\"" + Dimensions(set.shrunk_from, "x") + "\"" : std::string("null")) + ", ";
    json += "\"shrunk_to\": " + (shrunk ? "\"" + Dimensions(set.shrunk_to, "x") + "\"" : std::string("null")) + "},\n";
    json += "\"inputs\": [";
    for (size_t i = 0; i < results.size(); ++i) json += (i == 0 ? "\n  " : ",\n  ") + JsonObject(results[i]);
    json += results.empty() ? "]}\n" : "\n]}\n";
    return json;
}

std::string JsonSummary(const std::vector<InputResult>& results) {
    std::string json = "[";
    for (size_t i = 0; i < results.size(); ++i) json += (i == 0 ? "\n  " : ",\n  ") + JsonObject(results[i]);
    json += results.empty() ? "]\n" : "\n]\n";
    return json;
}

}  // namespace cli
