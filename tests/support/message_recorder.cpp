/*
 * Keeps every recorded box and beep under one mutex and signals a condition variable after each
 * change. This lets a test thread wait for boxes that a worker thread shows. Record answers from
 * the script while it still holds answers, and with the affirmative answer for the box's buttons
 * once it is empty.
 */
#include "tests/support/message_recorder.h"

namespace testsupport {

platform::MessageAnswer MessageRecorder::Record(const void* owner, const platform::Message& message) {
    // The default is worked out before locking; a scripted answer takes its place, and each one is
    // used once.
    platform::MessageAnswer answer = platform::AffirmativeAnswer(message.style.buttons);
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({owner, message.text, message.title, message.style});
        if (!script_.empty()) {
            answer = script_.front();
            script_.pop_front();
        }
    }
    // Every waiter is woken, and each rechecks its own count.
    changed_.notify_all();
    return answer;
}

void MessageRecorder::Beep() {
    {
        std::lock_guard lock(mutex_);
        ++beeps_;
    }
    changed_.notify_all();
}

// Replaces any answers still left rather than adding to them.
void MessageRecorder::ScriptAnswers(std::vector<platform::MessageAnswer> answers) {
    std::lock_guard lock(mutex_);
    script_.assign(answers.begin(), answers.end());
}

std::vector<RecordedMessage> MessageRecorder::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> MessageRecorder::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const RecordedMessage& message : messages_) texts.push_back(message.text);
    return texts;
}

int MessageRecorder::BeepCount() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

// The script is kept; only boxes and beeps are cleared.
void MessageRecorder::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    beeps_ = 0;
}

bool MessageRecorder::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns true at once if count boxes are already recorded. The predicate also covers spurious
    // wakeups.
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

}  // namespace testsupport
