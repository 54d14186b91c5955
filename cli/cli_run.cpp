#include "cli/cli_run.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/settings_file.h"
#include "inputs/susie/plugin_host.h"
#include "pipeline/file_facts.h"
#include "pipeline/planning.h"
#include "pipeline/run.h"

namespace cli {
namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

void Complain(const std::string& text) { std::fprintf(stderr, "tessavo-cli: %s\n", text.c_str()); }

// Message boxes become lines on standard error; every question gets its affirmative answer.
class StandardErrorMessages : public platform::MessageBoxes {
public:
    platform::MessageAnswer Show(const platform::Message& message) override {
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "%s%s: %s\n", isatty(STDERR_FILENO) ? "\r\033[K" : "", message.title.c_str(),
                     message.text.c_str());
        return platform::AffirmativeAnswer(message.style.buttons);
    }

private:
    std::mutex mutex_;
};

// Turns Ctrl-C into the status dialog's "中止": the run stops at its next step. Signals are taken
// by a thread of their own (sigwait), never by a handler that could not stop the run safely.
class StopOnInterrupt {
    static constexpr int kWakeSignal = SIGUSR1;  // only tells the watcher to look at done_

public:
    explicit StopOnInterrupt(pipeline::Run& run) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, kWakeSignal);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        watcher_ = std::thread([this, &run] {
            while (!done_) {
                int signal = 0;
                if (sigwait(&signals_, &signal) != 0 || signal == kWakeSignal) continue;
                if (stopping_.exchange(true)) _exit(130);  // a second interrupt ends at once
                std::fputs("\ntessavo-cli: 中止します (もう一度押すと直ちに終了します)\n", stderr);
                run.RequestStop();
            }
        });
    }
    ~StopOnInterrupt() {
        done_ = true;
        pthread_kill(watcher_.native_handle(), kWakeSignal);
        watcher_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t signals_{};
    sigset_t previous_{};
    std::atomic<bool> done_{false};
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

// The command line's view of a run: notices on standard error, one progress line on a terminal,
// and the outcomes for the summary.
class CommandLineObserver : public pipeline::RunObserver {
public:
    CommandLineObserver(StandardErrorMessages& messages, bool show_progress)
        : messages_(messages), progress_(show_progress && isatty(STDERR_FILENO)) {}

    void ImageStarted(const pipeline::ImageJob& job, size_t) override {
        std::lock_guard lock(mutex_);
        current_ = BaseName(job.source);
    }
    void Progress(const pipeline::ImageProgress& progress) override {
        if (!progress_) return;
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "\r\033[K%s  品質 %d%%  %llu / %llu Byte", current_.c_str(), progress.quality,
                     static_cast<unsigned long long>(progress.current_bytes),
                     static_cast<unsigned long long>(progress.target_bytes));
        std::fflush(stderr);
        shown_ = true;
    }
    platform::MessageAnswer Notice(const pipeline::RunNotice& notice) override {
        ClearLine();
        return messages_.Show(notice.message);
    }
    void ImageFinished(const pipeline::ImageOutcome& outcome, size_t) override {
        ClearLine();
        std::lock_guard lock(mutex_);
        summary.outcomes.push_back(outcome);
    }

    RunSummary summary;

private:
    void ClearLine() {
        std::lock_guard lock(mutex_);
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    StandardErrorMessages& messages_;
    const bool progress_;
    std::mutex mutex_;
    std::string current_;
    bool shown_ = false;
};

const char* StatusText(pipeline::ImageOutcome::Status status) {
    switch (status) {
        case pipeline::ImageOutcome::Status::Written: return "書き込み";
        case pipeline::ImageOutcome::Status::WrittenOverTarget: return "書き込み (品質の下限値、目的サイズ超過)";
        case pipeline::ImageOutcome::Status::Skipped: return "スキップ";
        case pipeline::ImageOutcome::Status::Stopped: return "中止";
        case pipeline::ImageOutcome::Status::Failed: break;
    }
    return "失敗";
}

bool WasWritten(const pipeline::ImageOutcome& outcome) {
    return outcome.status == pipeline::ImageOutcome::Status::Written ||
           outcome.status == pipeline::ImageOutcome::Status::WrittenOverTarget;
}

void PrintSummary(const RunSummary& summary) {
    int written = 0, skipped = 0, failed = 0;
    for (const pipeline::ImageOutcome& outcome : summary.outcomes) {
        if (WasWritten(outcome)) {
            ++written;
            std::printf("%s\t品質 %d\t%llu Byte\t%s\n", StatusText(outcome.status), outcome.quality,
                        static_cast<unsigned long long>(outcome.size), outcome.destination.c_str());
        } else {
            (outcome.status == pipeline::ImageOutcome::Status::Skipped ? skipped : failed) += 1;
            std::printf("%s\t\t\t%s\n", StatusText(outcome.status), outcome.source.c_str());
        }
    }
    std::printf("書き込み %d 件, スキップ %d 件, 失敗 %d 件\n", written, skipped, failed);
}

}  // namespace

bool RunSummary::every_input_written() const {
    for (const pipeline::ImageOutcome& outcome : outcomes) {
        if (!WasWritten(outcome)) return false;
    }
    return true;
}

int RunCommandLine(const Invocation& invocation, engine::OptionSettings& option, engine::AdvOptionSettings& adv) {
    if (const auto message = engine::IntervalCheckMessage(option)) {
        Complain(*message);
        return 1;
    }

    StandardErrorMessages messages;
    // The plug-ins are found where the desktop program finds them.
    inputs::SusiePluginHost host(messages);
    std::string patterns;
    if (adv.NotUseSusie == 0) host.LoadPlugins(patterns, {adv.NotSearchRegistry == 0, inputs::ProgramPluginFolder()});

    pipeline::RunRequest request;
    request.source = invocation.input;
    request.overwrite = option.OverWrite != 0;
    request.subfolders = option.SearchSubFolder != 0;
    request.plugin_patterns = patterns;
    request.max_size = option.MaxSize;
    request.max_size_unit = option.MaxSizeUnit;

    const std::string& input = invocation.input;
    const bool output_is_folder = !invocation.output.empty() && pipeline::IsDirectory(invocation.output);
    request.destination = invocation.output;
    if (pipeline::IsDirectory(input)) {
        request.kind = pipeline::InputKind::Folder;
    } else if (pipeline::IsJpegName(input)) {
        request.kind = pipeline::InputKind::File;
        if (!request.overwrite && output_is_folder) request.destination = Joined(invocation.output, BaseName(input));
    } else {
        if (adv.NotUseSusie != 0 || !host.AnyPluginSupports(input)) {
            Complain("対応していないフォーマットです\n" + input);
            return 1;
        }
        request.kind = pipeline::InputKind::PluginFile;
        if (request.overwrite && invocation.output.empty()) {
            Complain("--overwrite はJpegファイルとフォルダにだけ使えます; 出力を指定してください");
            return 1;
        }
        if (output_is_folder) request.destination = Joined(invocation.output, pipeline::JpegNameFor(BaseName(input)));
        request.overwrite = false;  // the main window unchecks it for such files, too
    }
    if (const auto refusal = pipeline::StartRefusal(request)) {
        Complain(*refusal);
        return 1;
    }
    if (const auto refusal = pipeline::FolderOutputRefusal(request)) {
        Complain(*refusal);
        return 1;
    }

    CommandLineObserver observer(messages, !invocation.quiet);
    option.OverWrite = request.overwrite ? 1 : 0;
    pipeline::Run run(request, option, adv, pipeline::RunServices{&host, nullptr}, observer);
    {
        StopOnInterrupt stop(run);
        run.Start();
        run.Wait();
    }
    if (!invocation.quiet) PrintSummary(observer.summary);
    return observer.summary.every_input_written() ? 0 : 1;
}

}  // namespace cli
