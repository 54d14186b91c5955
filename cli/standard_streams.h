#pragma once
// "-" as tessavo-cli's input or output: one picture from standard input, to standard output. The
// run itself works on files, so the picture read from standard input and the output meant for
// standard output lie in a private temporary folder (removed at the end), and the paths that
// stand for them are shown as "-". A "-" is never taken for, nor made into, a file of that name.

#include <map>
#include <optional>
#include <string>

#include "cli/options.h"
#include "engine/report.h"

namespace cli {

class StandardStreams {
public:
    StandardStreams() = default;
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    struct Refusal {
        std::string text;
        int status = 2;  // 2 for a command line that cannot be served, 1 for a standard input that is no JPEG
    };
    // Puts the temporary paths in the place of the invocation's "-" (reading standard input whole
    // when it is the input); none when the invocation has no "-" or now stands for it.
    std::optional<Refusal> Prepare(Invocation& invocation);

    bool WritesStandardOutput() const { return !output_.empty(); }
    // Copies the output to standard output (the caller flushes it); false after saying why.
    bool CopyOutput() const;
    // A path, or a text that holds paths, as the user gave them: "-" for the temporary files that
    // stand for the streams.
    std::string Shown(const std::string& text) const;
    engine::Report Shown(engine::Report report) const;

private:
    std::optional<Refusal> MakeFolder();

    std::string folder_;
    std::string input_;
    std::string output_;
};

}  // namespace cli
