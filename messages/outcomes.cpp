/*
 * Turns picture statuses into short result words, a count line for a whole run, and the question
 * asked before a file is replaced. Every text goes through Tr under the "Outcomes" context, and
 * numbers are filled in afterwards.
 */
#include "messages/outcomes.h"

#include "messages/catalogue.h"

namespace messages {

using Status = pipeline::ImageOutcome::Status;

// Each status has its own text, and Failed shares the closing return.
std::string OutcomeWord(Status status) {
    switch (status) {
        case Status::Written:
            return Tr("Outcomes", "書き込み");
        case Status::WrittenOverTarget:
            return Tr("Outcomes", "書き込み (品質の下限値、目的サイズ超過)");
        case Status::Unchanged:
            return Tr("Outcomes", "そのまま");
        case Status::Skipped:
            return Tr("Outcomes", "スキップ");
        case Status::Stopped:
            return Tr("Outcomes", "中止");
        case Status::NotStarted:
            return Tr("Outcomes", "未処理");
        // Failed leaves the switch, and any value the cases do not name also reaches the failure
        // word below.
        case Status::Failed: break;
    }
    return Tr("Outcomes", "失敗");
}

// Only Written and Unchanged count as ending under the target. WrittenOverTarget is written but
// still counts as missed.
bool MissedTarget(Status status) { return status != Status::Written && status != Status::Unchanged; }

std::string OutcomeCounts(const std::vector<pipeline::ImageOutcome>& outcomes) {
    std::vector<Status> statuses;
    statuses.reserve(outcomes.size());
    for (const pipeline::ImageOutcome& outcome : outcomes) statuses.push_back(outcome.status);
    return OutcomeCounts(statuses);
}

std::string OutcomeCounts(const std::vector<Status>& statuses) {
    int written = 0, unchanged = 0, skipped = 0, failed = 0, stopped = 0, not_started = 0;
    for (const Status status : statuses) {
        switch (status) {
            case Status::Written:
            // A file written at the lowest quality but still over the target counts as written
            // here, so {Written, WrittenOverTarget, Failed} gives written 2, failed 1.
            case Status::WrittenOverTarget: ++written; break;
            case Status::Unchanged: ++unchanged; break;
            case Status::Skipped: ++skipped; break;
            case Status::Stopped: ++stopped; break;
            case Status::NotStarted: ++not_started; break;
            case Status::Failed: ++failed; break;
        }
    }
    // The number is filled in after the lookup, so a translated pattern can put it anywhere.
    const auto count = [](std::string text, int number) { return Fill(text, {std::to_string(number)}); };
    std::string text = count(Tr("Outcomes", "書き込み %1 件"), written) + ", ";
    // The unchanged count appears only when there is at least one. Written, skipped and failed are
    // always shown, even at 0.
    if (unchanged > 0) text += count(Tr("Outcomes", "そのまま %1 件"), unchanged) + ", ";
    text += count(Tr("Outcomes", "スキップ %1 件"), skipped) + ", " + count(Tr("Outcomes", "失敗 %1 件"), failed);
    // After a stop, both counts appear together, even when one of them is 0.
    if (stopped + not_started > 0) {
        text += ", " + count(Tr("Outcomes", "中止 %1 件"), stopped) + ", " +
                count(Tr("Outcomes", "未処理 %1 件"), not_started);
    }
    return text;
}

std::string ReplaceQuestion(const std::string& destination) {
    return Fill(Tr("Outcomes", "出力先に同じ名前のファイルが既にあります\n置き換えますか?\n\n%1"), {destination});
}

}  // namespace messages
