#pragma once
// Modal message boxes. The front end installs how a box is shown (a Qt dialog, standard error,
// a test recorder); the core only asks for one and waits for the answer.

#include <functional>
#include <string>

#include "platform/window.h"

namespace platform {

enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageStyle {
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool topmost = false;
};

inline constexpr MessageStyle kErrorStyle{MessageIcon::Error, MessageButtons::Ok, false};
inline constexpr MessageStyle kWarningStyle{MessageIcon::Warning, MessageButtons::Ok, false};
inline constexpr MessageStyle kInformationStyle{MessageIcon::Information, MessageButtons::Ok, false};

// The title of every box the program shows, but for libjpeg's own errors.
inline constexpr const char* kAppTitle = "Tessavo";

using MessageBoxImpl = std::function<MessageAnswer(WindowHandle owner, const std::string& text,
                                                   const std::string& title, MessageStyle style)>;

// Shows a box and blocks the calling thread until it is answered. Safe from any thread.
MessageAnswer ShowMessage(WindowHandle owner, const std::string& text, const std::string& title,
                          MessageStyle style);

// Installs the implementation; returns the previous one. An empty function restores the default,
// which writes the text to standard error and answers OK (Yes for a Yes/No box).
MessageBoxImpl SetMessageBoxImpl(MessageBoxImpl impl);

// The answer a box gets when nobody can be asked: the affirmative one.
MessageAnswer AffirmativeAnswer(MessageButtons buttons);

}  // namespace platform
