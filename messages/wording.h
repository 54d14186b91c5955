#pragma once
// The words of every report the core makes: the text a person reads, the box's title and its
// icon, in one place for both front ends. The core says what happened (engine/report.h); only this
// library turns it into a sentence.

#include <string>

#include "engine/report.h"
#include "platform/message_boxes.h"

namespace messages {

// Who reads it: a few reports tell how to ask for something else, which is done with a control in
// the desktop program and with an option on the command line.
enum class Reader { desktop, command_line };

// The text of a report, as shown in its box or on standard error.
std::string Text(const engine::Report& report, Reader reader = Reader::desktop);
// The whole box: text, title ("Tessavo", or "Tessavo Core Error" for libjpeg's own messages) and
// style (an error, a warning or a notice).
platform::Message Box(const engine::Report& report, Reader reader = Reader::desktop);

// Reports shown as boxes: what a front end hands the core (the plug-in host, an image loader) so
// that what they tell appears in that front end's boxes, worded.
class BoxedReports : public engine::Reports {
public:
    explicit BoxedReports(platform::MessageBoxes& boxes, Reader reader = Reader::desktop)
        : boxes_(boxes), reader_(reader) {}
    void Tell(const engine::Report& report) override { boxes_.Show(Box(report, reader_)); }

private:
    platform::MessageBoxes& boxes_;
    Reader reader_;
};

// The marker shown as the source of a clipboard run, where a path would be.
// (Japanese; ShownSource gives it in the user's language.)
inline constexpr const char* kClipboardSource = "クリップボード入力)";
// A path as the status dialog and the summary show it: the clipboard's marker for the clipboard.
std::string ShownSource(const std::string& source);

}  // namespace messages
