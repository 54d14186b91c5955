#include "messages/outcomes.h"

namespace messages {

using Status = pipeline::ImageOutcome::Status;

std::string OutcomeWord(Status status) {
    switch (status) {
        case Status::Written: return "書き込み";
        case Status::WrittenOverTarget: return "書き込み (品質の下限値、目的サイズ超過)";
        case Status::Unchanged: return "そのまま";
        case Status::Skipped: return "スキップ";
        case Status::Stopped: return "中止";
        case Status::NotStarted: return "未処理";
        case Status::Failed: break;
    }
    return "失敗";
}

bool MissedTarget(Status status) { return status != Status::Written && status != Status::Unchanged; }

std::string OutcomeCounts(const std::vector<pipeline::ImageOutcome>& outcomes) {
    int written = 0, unchanged = 0, skipped = 0, failed = 0, stopped = 0, not_started = 0;
    for (const pipeline::ImageOutcome& outcome : outcomes) {
        switch (outcome.status) {
            case Status::Written:
            case Status::WrittenOverTarget: ++written; break;
            case Status::Unchanged: ++unchanged; break;
            case Status::Skipped: ++skipped; break;
            case Status::Stopped: ++stopped; break;
            case Status::NotStarted: ++not_started; break;
            case Status::Failed: ++failed; break;
        }
    }
    const auto count = [](const char* word, int number) { return std::string(word) + " " + std::to_string(number) + " 件"; };
    std::string text = count("書き込み", written) + ", ";
    if (unchanged > 0) text += count("そのまま", unchanged) + ", ";
    text += count("スキップ", skipped) + ", " + count("失敗", failed);
    if (stopped + not_started > 0) text += ", " + count("中止", stopped) + ", " + count("未処理", not_started);
    return text;
}

std::string ReplaceQuestion(const std::string& destination) {
    return "出力先に同じ名前のファイルが既にあります\n置き換えますか?\n\n" + destination;
}

}  // namespace messages
