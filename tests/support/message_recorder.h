#pragma once
// Stands in for the person at the screen: while it lives, every message box and beep is recorded
// instead of shown, and boxes are answered from a script (OK or Yes when the script is empty).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/beep.h"
#include "platform/message_box.h"

namespace platform {

struct RecordedMessage {
    WindowHandle owner;
    std::string text;
    std::string title;
    MessageStyle style;
};

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Answers for the next boxes, in order.
    void ScriptAnswers(std::vector<MessageAnswer> answers);

    std::vector<RecordedMessage> Messages() const;
    std::vector<std::string> Texts() const;
    int BeepCount() const;
    void Clear();
    // Waits until at least `count` boxes have been recorded; false on timeout.
    bool WaitForMessages(size_t count, std::chrono::milliseconds timeout) const;

private:
    MessageAnswer Record(WindowHandle owner, const std::string& text, const std::string& title,
                         MessageStyle style);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedMessage> messages_;
    std::deque<MessageAnswer> script_;
    int beeps_ = 0;
    MessageBoxImpl previous_box_;
    BeepImpl previous_beep_;
};

}  // namespace platform
