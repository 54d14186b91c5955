#include "cli/cli_run.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/run_records.h"
#include "engine/settings_file.h"
#include "pipeline/file_ctrl.h"
#include "pipeline/headless_run.h"
#include "pipeline/start_checks.h"
#include "sources/susie/plugin_host.h"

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

// Turns Ctrl-C into the status dialog's "中止": the run stops at its next step. Signals are taken
// by a thread of their own (sigtimedwait), never by a handler that could not post safely.
class StopOnInterrupt {
    static constexpr int kWakeSignal = SIGUSR1;  // only tells the watcher to look at done_

public:
    explicit StopOnInterrupt(const pipeline::HeadlessRun& run) {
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
                run.RequestCancel();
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

// The one progress line on a terminal: the file, the quality being tried, the size reached.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO)) {}
    void Show(const engine::JobContext& context) {
        if (!enabled_) return;
        const std::string source = engine::StripLongPathPrefix(context.Paths->Get(engine::JobPaths::kSource));
        std::fprintf(stderr, "\r\033[K%s  品質 %d%%  %llu / %llu Byte", BaseName(source).c_str(),
                     context.Output->Quality.Load(), static_cast<unsigned long long>(context.Output->CurrentSize.Load()),
                     static_cast<unsigned long long>(context.Image->TargetSize.Load() + context.Output->ExifSize.Load()));
        std::fflush(stderr);
        shown_ = true;
    }
    void Clear() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
};

const char* KindText(pipeline::ImageOutcome::Kind kind) {
    switch (kind) {
        case pipeline::ImageOutcome::kWritten: return "書き込み";
        case pipeline::ImageOutcome::kWrittenOverTarget: return "書き込み (品質の下限値、目的サイズ超過)";
        case pipeline::ImageOutcome::kSkipped: return "スキップ";
        case pipeline::ImageOutcome::kStopped: return "中止";
        default: return "失敗";
    }
}

void PrintSummary(const RunSummary& summary) {
    int written = 0, skipped = 0, failed = 0;
    for (const pipeline::ImageOutcome& outcome : summary.outcomes) {
        const bool was_written = outcome.kind == pipeline::ImageOutcome::kWritten ||
                                 outcome.kind == pipeline::ImageOutcome::kWrittenOverTarget;
        if (was_written) {
            ++written;
            std::printf("%s\t品質 %d\t%llu Byte\t%s\n", KindText(outcome.kind), outcome.quality,
                        static_cast<unsigned long long>(outcome.size), outcome.destination.c_str());
        } else {
            (outcome.kind == pipeline::ImageOutcome::kSkipped ? skipped : failed) += 1;
            std::printf("%s\t\t\t%s\n", KindText(outcome.kind), outcome.source.c_str());
        }
    }
    std::printf("書き込み %d 件, スキップ %d 件, 失敗 %d 件\n", written, skipped, failed);
}

}  // namespace

bool RunSummary::every_input_written() const {
    for (const pipeline::ImageOutcome& outcome : outcomes) {
        if (outcome.kind != pipeline::ImageOutcome::kWritten && outcome.kind != pipeline::ImageOutcome::kWrittenOverTarget) {
            return false;
        }
    }
    return true;
}

int RunCommandLine(const Invocation& invocation, engine::OptionSettings& option, engine::AdvOptionSettings& adv) {
    if (const auto message = engine::IntervalCheckMessage(option)) {
        Complain(*message);
        return 1;
    }

    // The plug-ins are found where the desktop program finds them.
    sources::SusiePluginHost host{platform::WindowHandle{}};
    std::string patterns;
    if (adv.NotUseSusie == 0) {
        host.SetSettings(&adv);
        host.LoadPlugins(patterns);
    }

    engine::OwnedRunRecords records;
    engine::JobContext& context = records.context;
    engine::JobPaths& paths = records.paths;
    engine::SettingsPair settings{&option, &adv};
    context.PluginHost = &host;
    context.PluginPatterns = &patterns;

    const std::string& input = invocation.input;
    const bool overwrite = option.OverWrite != 0;
    const bool output_is_folder = !invocation.output.empty() && pipeline::CFileCtrl::IsDirectory(invocation.output);
    std::string destination = invocation.output;
    if (pipeline::CFileCtrl::IsDirectory(input)) {
        context.InputKind = engine::FolderInput;
        if (!overwrite && !output_is_folder) {
            Complain(pipeline::kInvalidOutputFolderMessage);
            return 1;
        }
    } else if (pipeline::IsJpegName(input)) {
        context.InputKind = engine::FileInput;
        if (overwrite) destination = input;
        else if (output_is_folder) destination = Joined(invocation.output, BaseName(input));
    } else {
        if (adv.NotUseSusie != 0 || !host.AnyPluginSupports(input)) {
            Complain("対応していないフォーマットです\n" + input);
            return 1;
        }
        context.InputKind = engine::PluginInput;
        if (overwrite && invocation.output.empty()) {
            Complain("--overwrite はJpegファイルとフォルダにだけ使えます; 出力を指定してください");
            return 1;
        }
        if (output_is_folder) destination = Joined(invocation.output, pipeline::JpegNameFor(BaseName(input)));
        option.OverWrite = 0;  // the main window unchecks it for such files, too
    }
    if (const auto message = pipeline::StartCheckMessage(input, destination, option.OverWrite != 0, option.MaxSize,
                                                         option.MaxSizeUnit)) {
        Complain(*message);
        return 1;
    }
    paths.Set(engine::JobPaths::kSource, engine::AddLongPathPrefix(input));
    paths.Set(engine::JobPaths::kDestination, engine::AddLongPathPrefix(destination));

    // Nobody is there to press "閉じる": the status closes when the run completes.
    option.AutoCloseStatusDialog = 1;
    pipeline::HeadlessRun run(&settings, &context);
    RunSummary summary;
    std::mutex summary_mutex;
    ProgressLine progress(!invocation.quiet);
    run.SetPrepare([&](pipeline::CThreadMgr& manager) {
        manager.Func->EndPause = std::chrono::milliseconds(0);  // no dialog to show a last read-out
        manager.Func->OutcomeObserver = [&](const pipeline::ImageOutcome& outcome) {
            std::lock_guard lock(summary_mutex);
            summary.outcomes.push_back(outcome);
        };
    });
    run.SetObserver([&](uint32_t message, pipeline::CThreadMgr*) {
        if (message == engine::WM_STATUS_REFRESH) progress.Show(context);
        if (message == engine::WM_JOB_FINISHED) progress.Clear();
    });
    {
        StopOnInterrupt stop(run);
        run.Run();
    }
    progress.Clear();
    if (!invocation.quiet) PrintSummary(summary);
    return summary.every_input_written() ? 0 : 1;
}

}  // namespace cli
