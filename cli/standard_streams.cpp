/*
 * Lets a single picture come from standard input or go to standard output by routing it through
 * files in a private temporary folder. Prepare checks that "-" is used in a shape that allows it,
 * copies standard input into a file there, and puts the files' paths into the Invocation in place
 * of "-". After the run, CopyOutput sends the written file to standard output, and Shown turns the
 * temporary paths in messages and reports back into "-". The destructor removes both files and the
 * folder, so Prepare must come before the run and CopyOutput after it.
 */
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/catalogue.h"

namespace cli {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat info {};
    // A path that cannot be stat'ed counts as no folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies everything from one descriptor to another; the errno of the first failure, or 0.
int CopyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        // Works in 64 KiB chunks on the stack; a read of 0 is the end of the input.
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take fewer bytes than asked, so the loop goes on until the whole chunk is out;
        // an interrupted write is retried without advancing.
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = write(to, buffer + done, static_cast<size_t>(n - done));
            if (written < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += written;
        }
    }
}

}  // namespace

StandardStreams::~StandardStreams() {
    // Nothing was made when no stream was used.
    if (folder_.empty()) return;
    for (const std::string* path : {&input_, &output_}) {
        if (!path->empty()) unlink(path->c_str());
    }
    // rmdir removes the folder only once it is empty, after both files are unlinked.
    rmdir(folder_.c_str());
}

std::optional<StandardStreams::Refusal> StandardStreams::MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path. mkdtemp replaces the Xs and creates the
    // folder readable by its owner alone.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tessavo-stream-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return Refusal{messages::Fill(messages::Tr("Cli", "標準入出力のための一時フォルダを作れません: %1 (%2)"),
                                      {pattern, std::strerror(errno)}),
                       1};
    }
    folder_ = pattern;
    return std::nullopt;
}

std::optional<StandardStreams::Refusal> StandardStreams::Prepare(Invocation& invocation) {
    // Any input that is "-" means standard input; the checks below then require it to be the only
    // input.
    const bool reads = std::find(invocation.inputs.begin(), invocation.inputs.end(), "-") != invocation.inputs.end();
    const bool writes = invocation.output == "-";
    if (!reads && !writes) return std::nullopt;
    if (reads) {
        if (invocation.files_from) {
            return Refusal{messages::Tr("Cli", "入力の - (標準入力) は --files-from と同時に使えません")};
        }
        if (invocation.inputs.size() != 1) {
            return Refusal{messages::Tr("Cli", "入力の - (標準入力) は入力が1つだけのときに使えます")};
        }
        // Its picture has no place to be put back: --overwrite, like an output folder, needs a file.
        if (invocation.overwrite) {
            return Refusal{messages::Tr("Cli", "入力の - (標準入力) は --overwrite と同時に使えません")};
        }
        // An output ending in "/" counts as a folder even when it does not exist yet.
        if (!writes && (invocation.output.back() == '/' || IsDirectory(invocation.output))) {
            return Refusal{messages::Tr("Cli", "標準入力の画像の出力先はファイルか - にしてください")};
        }
    }
    if (writes && (invocation.files_from || invocation.inputs.size() != 1)) {
        return Refusal{messages::Tr("Cli", "標準出力 (-) に書けるのは画像1つだけです")};
    }
    if (writes) {
        // A folder input could give several pictures, so it cannot go to a single stream.
        if (!reads && IsDirectory(invocation.inputs.front())) {
            return Refusal{messages::Tr("Cli", "標準出力 (-) に書けるのは画像1つだけです")};
        }
        if (invocation.json || invocation.json_lines) {
            return Refusal{messages::Tr("Cli", "標準出力に画像を書くときは --json や --json-lines を指定できません")};
        }
        if (isatty(STDOUT_FILENO)) {
            return Refusal{
                messages::Tr("Cli", "画像を端末には書きません (ファイルにリダイレクトするかパイプにつないでください)")};
        }
    }
    // The folder is made only when a stream is really used, and only after every shape check has
    // passed.
    if (auto refusal = MakeFolder()) return refusal;
    if (reads) {
        input_ = folder_ + "/stdin.jpg";
        // O_EXCL together with the fresh folder ensures the file is new, and mode 0600 keeps it to
        // the owner.
        const int fd = open(input_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int error = fd < 0 ? errno : CopyAll(STDIN_FILENO, fd);
        // A copy error takes precedence; a failing close is reported only when the copy itself
        // succeeded.
        if (fd >= 0 && close(fd) != 0 && error == 0) {
            return Refusal{messages::Fill(messages::Tr("Cli", "標準入力を読み込めません (%1)"), {std::strerror(errno)}),
                           1};
        }
        if (error != 0) {
            return Refusal{messages::Fill(messages::Tr("Cli", "標準入力を読み込めません (%1)"), {std::strerror(error)}),
                           1};
        }
        // Said here in plain words, before any run: what came in is no JPEG stream at all.
        unsigned char head[2] = {};
        const int check = open(input_.c_str(), O_RDONLY | O_CLOEXEC);
        // Only the first two bytes are read, and they must be the JPEG start-of-image marker; an
        // empty input fails the read and is refused.
        const bool jpeg = check >= 0 && read(check, head, 2) == 2 && head[0] == 0xFF && head[1] == 0xD8;
        if (check >= 0) close(check);
        if (!jpeg) return Refusal{messages::Tr("Cli", "標準入力の内容はJpegではありません"), 1};
        invocation.inputs.front() = input_;
    }
    if (writes) {
        // The file is not created here: CopyOutput treats its absence as nothing having been
        // written.
        output_ = folder_ + "/stdout.jpg";
        invocation.output = output_;
    }
    return std::nullopt;
}

bool StandardStreams::CopyOutput() const {
    const int fd = open(output_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // nothing was written: nothing goes out
    // stdio's buffered text goes out first, because the image bytes are written straight to the
    // descriptor.
    std::fflush(stdout);
    const int error = CopyAll(fd, STDOUT_FILENO);
    close(fd);
    if (error == 0) return true;
    std::fprintf(
        stderr, "tessavo-cli: %s\n",
        messages::Fill(messages::Tr("Cli", "画像を標準出力に書き込めません (%1)"), {std::strerror(error)}).c_str());
    return false;
}

std::string StandardStreams::Shown(const std::string& text) const {
    std::string shown = text;
    for (const std::string* path : {&input_, &output_}) {
        if (path->empty()) continue;
        // Built anew rather than replaced in place, which GCC 12 at -O3 warns about wrongly.
        std::string rebuilt;
        size_t from = 0;
        // Every occurrence of each temporary path is replaced, so
        // "/tmp/tessavo-stream-ab12cd/stdin.jpg: too large" becomes "-: too large".
        for (size_t at = shown.find(*path); at != std::string::npos; at = shown.find(*path, from)) {
            rebuilt.append(shown, from, at - from).push_back('-');
            from = at + path->size();
        }
        rebuilt.append(shown, from, std::string::npos);
        shown = std::move(rebuilt);
    }
    return shown;
}

engine::Report StandardStreams::Shown(engine::Report report) const {
    report.path = Shown(report.path);
    report.destination = Shown(report.destination);
    report.other_path = Shown(report.other_path);
    return report;
}

}  // namespace cli
