#pragma once
// Stands in for the person at the screen: every message box it is asked to show is recorded and
// answered from a script (OK or Yes when the script is empty), and the beeps it is told of are
// counted. The core's code is handed it as its Reports (worded as the desktop program words them);
// the desktop program's tests wrap it as its message boxes.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/report.h"
#include "messages/wording.h"
#include "platform/message_boxes.h"

namespace testsupport {

struct RecordedMessage {
    const void* owner = nullptr;  // the window that owns the box, when the caller says
    std::string text;
    std::string title;
    platform::MessageStyle style;
};

class MessageRecorder : public platform::MessageBoxes, public engine::Reports {
public:
    // A report of the core, worded and recorded as the box the desktop program shows for it.
    void Tell(const engine::Report& report) override { Record(nullptr, messages::Box(report)); }
    platform::MessageAnswer Show(const platform::Message& message) override { return Record(nullptr, message); }
    platform::MessageAnswer Record(const void* owner, const platform::Message& message);
    void Beep();

    // Answers for the next boxes, in order.
    void ScriptAnswers(std::vector<platform::MessageAnswer> answers);

    std::vector<RecordedMessage> Messages() const;
    std::vector<std::string> Texts() const;
    int BeepCount() const;
    void Clear();
    // Waits until at least `count` boxes have been recorded; false on timeout.
    bool WaitForMessages(size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedMessage> messages_;
    std::deque<platform::MessageAnswer> script_;
    int beeps_ = 0;
};

}  // namespace testsupport
