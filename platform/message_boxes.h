#pragma once
// Message boxes as the core asks for them: a text, a title and a style, shown to a person who
// answers. Whoever needs to show one is handed a MessageBoxes (the desktop program's boxes owned
// by one of its windows, the command line's standard error, a test's recorder); nothing is
// installed globally.

#include <string>

namespace platform {

enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageStyle {
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool topmost = false;
    friend bool operator==(const MessageStyle&, const MessageStyle&) = default;
};

inline constexpr MessageStyle kErrorStyle{MessageIcon::Error, MessageButtons::Ok, false};
inline constexpr MessageStyle kWarningStyle{MessageIcon::Warning, MessageButtons::Ok, false};
inline constexpr MessageStyle kInformationStyle{MessageIcon::Information, MessageButtons::Ok, false};

// The title of every box the program shows, but for libjpeg's own errors.
inline constexpr const char* kAppTitle = "Tessavo";
// The title of libjpeg's own errors, which are shown topmost with the error icon.
inline constexpr const char* kCodecErrorTitle = "Tessavo Core Error";
inline constexpr MessageStyle kCodecErrorStyle{MessageIcon::Error, MessageButtons::Ok, true};

struct Message {
    std::string text;
    std::string title = kAppTitle;
    MessageStyle style;
    friend bool operator==(const Message&, const Message&) = default;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box and returns once it is answered; may be called from any thread.
    virtual MessageAnswer Show(const Message& message) = 0;
};

// The answer a box gets when nobody can be asked: the affirmative one.
inline MessageAnswer AffirmativeAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

}  // namespace platform
