#include "platform/message_recorder.h"

namespace platform {

MessageRecorder::MessageRecorder() {
    previous_box_ = SetMessageBoxImpl(
        [this](WindowHandle owner, const std::string& text, const std::string& title, MessageStyle style) {
            return Record(owner, text, title, style);
        });
    previous_beep_ = SetBeepImpl([this](BeepKind) {
        std::lock_guard lock(mutex_);
        ++beeps_;
    });
}

MessageRecorder::~MessageRecorder() {
    SetMessageBoxImpl(std::move(previous_box_));
    SetBeepImpl(std::move(previous_beep_));
}

MessageAnswer MessageRecorder::Record(WindowHandle owner, const std::string& text, const std::string& title,
                                      MessageStyle style) {
    MessageAnswer answer = AffirmativeAnswer(style.buttons);
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({owner, text, title, style});
        if (!script_.empty()) {
            answer = script_.front();
            script_.pop_front();
        }
    }
    changed_.notify_all();
    return answer;
}

void MessageRecorder::ScriptAnswers(std::vector<MessageAnswer> answers) {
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

void MessageRecorder::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    beeps_ = 0;
}

bool MessageRecorder::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

}  // namespace platform
