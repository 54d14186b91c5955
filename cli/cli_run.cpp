#include "cli/cli_run.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "cli/file_list.h"
#include "cli/input_plan.h"
#include "pipeline/planning.h"
#include "cli/standard_streams.h"
#include "cli/summary.h"
#include "cli/terminal_text.h"
#include "engine/settings_file.h"
#include "inputs/susie/plugin_host.h"
#include "messages/catalogue.h"
#include "messages/wording.h"
#include "pipeline/file_facts.h"
#include "pipeline/run.h"
#include "platform/temporary_files.h"

namespace cli {
namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Complain(const std::string& text) { std::fprintf(stderr, "tessavo-cli: %s\n", text.c_str()); }

// What the desktop program would show in a box becomes a line on standard error, with the box's title.
class StandardErrorReports : public engine::Reports {
public:
    explicit StandardErrorReports(const StandardStreams& streams) : streams_(streams) {}
    void Tell(const engine::Report& report) override {
        const platform::Message box = messages::Box(streams_.Shown(report), messages::Reader::command_line);
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "%s%s: %s\n", isatty(STDERR_FILENO) ? "\r\033[K" : "", box.title.c_str(),
                     EscapeMessageForTerminal(box.text).c_str());
    }

private:
    const StandardStreams& streams_;
    std::mutex mutex_;
};

InputResult ResultOf(const pipeline::ImageOutcome& outcome, uint64_t target, const StandardStreams& streams) {
    return {streams.Shown(outcome.source), streams.Shown(outcome.destination), outcome.status, outcome.quality,
            outcome.size, target, outcome.shrunk_from, outcome.shrunk_to, streams.Shown(outcome.report)};
}

// A line of --json-lines, out at once so that a scheduler reading the pipe sees each picture end.
void WriteJsonLine(const InputResult& result) {
    std::fputs((JsonObject(result) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Turns Ctrl-C into the status dialog's "中止": the run stops at its next step. Signals are taken
// by a thread of their own (sigwait), never by a handler that could not stop the run safely. A
// closed terminal (SIGHUP) and SIGTERM stop it the same way; at a second signal the process ends
// at once, but not before the temporary files of the outputs being written are removed.
class StopOnInterrupt {
    static constexpr int kWakeSignal = SIGUSR1;  // only tells the watcher to look at done_

public:
    explicit StopOnInterrupt(pipeline::Run& run) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, SIGHUP);
        sigaddset(&signals_, kWakeSignal);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        watcher_ = std::thread([this, &run] {
            while (!done_) {
                int signal = 0;
                if (sigwait(&signals_, &signal) != 0 || signal == kWakeSignal) continue;
                if (stopping_.exchange(true)) {
                    platform::RemoveTemporaryFiles();
                    _exit(130);
                }
                std::fputs(
                    ("\ntessavo-cli: " + messages::Tr("Cli", "中止します (もう一度押すと直ちに終了します)") + "\n")
                        .c_str(),
                    stderr);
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
    // With `json_lines` each outcome is written as it is told.
    CommandLineObserver(StandardErrorReports& reports, bool show_progress, bool json_lines, uint64_t target,
                        const StandardStreams& streams)
        : reports_(reports),
          progress_(show_progress && isatty(STDERR_FILENO)),
          json_lines_(json_lines),
          target_(target),
          streams_(streams) {}

    void JobsPlanned(size_t count) override {
        std::lock_guard lock(mutex_);
        total_ = count;
    }
    void ImageStarted(const pipeline::ImageJob& job, size_t index) override {
        std::lock_guard lock(mutex_);
        names_[index] = EscapeForTerminal(BaseName(streams_.Shown(job.source)));
        if (!progress_) return;
        std::fprintf(stderr, "\r\033[K%zu/%zu  %s", index + 1, total_, names_[index].c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void Progress(const pipeline::ImageProgress& progress) override {
        if (!progress_) return;
        std::lock_guard lock(mutex_);
        // With images side by side, the line follows whichever reports last.
        const auto name = names_.find(progress.index);
        // A trial that passed the target stopped counting there: its size is not known, only that
        // it is over.
        const std::string reached =
            progress.over_target ? messages::Tr("Cli", "超過") : std::to_string(progress.current_bytes);
        const std::string quality =
            messages::Fill(messages::Tr("Cli", "品質 %1"), {std::to_string(progress.quality) + "%"});
        std::fprintf(stderr, "\r\033[K%zu/%zu  %s  %s  %s / %llu Byte", progress.index + 1, total_,
                     name == names_.end() ? "" : name->second.c_str(), quality.c_str(), reached.c_str(),
                     static_cast<unsigned long long>(progress.target_bytes));
        std::fflush(stderr);
        shown_ = true;
    }
    void Notice(const pipeline::RunNotice& notice) override {
        ClearLine();
        reports_.Tell(notice.report);
    }
    void RunFinished(const pipeline::RunEnd& end) override {
        std::lock_guard lock(mutex_);
        set = end.set;
    }
    void ImageFinished(const pipeline::ImageOutcome& outcome, size_t index) override {
        ClearLine();
        // The run leaves this one to the front end, which knows how its user asks for a replacement.
        if (outcome.report.reason == engine::Reason::existing_output) reports_.Tell(outcome.report);
        std::lock_guard lock(mutex_);
        results.push_back(ResultOf(outcome, target_, streams_));
        if (json_lines_) WriteJsonLine(results.back());
        names_.erase(index);
    }

    std::vector<InputResult> results;
    std::optional<pipeline::SetOutcome> set;

private:
    void ClearLine() {
        std::lock_guard lock(mutex_);
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    StandardErrorReports& reports_;
    const bool progress_;
    const bool json_lines_;
    const uint64_t target_;
    const StandardStreams& streams_;
    std::mutex mutex_;
    std::map<size_t, std::string> names_;  // of the images under way, by index
    size_t total_ = 0;
    bool shown_ = false;
};

}  // namespace

bool FlushStandardOutput() {
    // A summary that never reached its reader (a full disk, a closed pipe) is an error, not a success.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(
        stderr, "tessavo-cli: %s\n",
        messages::Fill(messages::Tr("Cli", "結果を標準出力に書き込めません (%1)"), {std::strerror(error)}).c_str());
    return false;
}

int RunCommandLine(const Invocation& invocation, engine::OptionSettings& option, engine::AdvOptionSettings& adv) {
    if (const auto refusal = engine::IntervalCheck(option)) {
        Complain(messages::Text(*refusal, messages::Reader::command_line));
        return 1;
    }
    // Settings no picture can be coded with are said once, not as the same failure of every input.
    if (const auto refusal = pipeline::SettingsRefusal(option, adv)) {
        Complain(EscapeMessageForTerminal(messages::Text(*refusal, messages::Reader::command_line)));
        return 2;
    }
    // Only this command line's --overwrite writes over the inputs, whatever the settings file says.
    option.OverWrite = invocation.overwrite;

    Invocation run = invocation;
    if (run.files_from) {
        FileList list = ReadFileList(*run.files_from, run.null_separated);
        if (!list.error.empty()) {
            Complain(EscapeMessageForTerminal(list.error));
            return 2;
        }
        run.inputs.insert(run.inputs.end(), list.names.begin(), list.names.end());
    }
    StandardStreams streams;
    if (const auto refusal = streams.Prepare(run)) {
        Complain(EscapeMessageForTerminal(refusal->text));
        return refusal->status;
    }

    StandardErrorReports reports(streams);
    // The plug-ins are found where the desktop program finds them.
    inputs::SusiePluginHost host(reports);
    // Each plug-in runs in a helper process of its own: they are started only when an input may
    // need one (a folder, or a name that is not a JPEG's), not for a run of JPEG files.
    const bool may_need_plugins = std::any_of(run.inputs.begin(), run.inputs.end(), [](const std::string& input) {
        return pipeline::IsDirectory(input) || !pipeline::IsJpegName(input);
    });
    std::string patterns;
    if (!adv.NotUseSusie && may_need_plugins) {
        patterns += host.LoadPlugins({!adv.NotSearchRegistry, inputs::ProgramPluginFolder()});
    }

    // An empty list is nothing to do, not a mistake: a search that found nothing.
    const InputPlan plan = run.inputs.empty() ? InputPlan{} : PlanInputs(run, option, adv, &host, patterns);
    if (!plan.usage_error.empty()) {
        Complain(EscapeMessageForTerminal(streams.Shown(plan.usage_error)));
        return 2;
    }
    // A set's outputs each have the per-file target, when there is one, or else only the budget.
    const uint64_t budget = engine::TargetBytes(option.MaxSize, option.MaxSizeUnit);
    const uint64_t per_file = option.TotalSizeTarget ? run.settings.PerFileBytes() : 0;
    const uint64_t target = per_file != 0 ? per_file : budget;
    const pipeline::Shard shard = run.shard ? pipeline::Shard{run.shard->index, run.shard->count} : pipeline::Shard{};
    std::vector<InputResult> results;
    for (const engine::Report& refused : plan.refused) {
        // Told by one shard only: the one its name falls into, as a picture of it would.
        if (!pipeline::InShard(BaseName(refused.path), shard)) continue;
        reports.Tell(refused);
        results.push_back({streams.Shown(refused.path), "", pipeline::ImageOutcome::Status::Failed, 0, 0, target, {}, {},
                           streams.Shown(refused)});
        if (run.json_lines) WriteJsonLine(results.back());
    }

    CommandLineObserver observer(reports, !run.quiet && !run.json && !run.json_lines, run.json_lines, target, streams);
    if (!plan.requests.empty()) {
        // One run for every input, planned whole before anything is written, so that no output
        // lands on an input and two inputs with one output place never write over each other.
        pipeline::OutputPolicy policy;
        policy.replace_existing = run.force;
        if (run.skip_existing) policy.keep_existing_up_to = target;
        pipeline::RunPlan run_plan = pipeline::PlanRun(plan.requests, policy, shard);
        if (const auto& clash = run_plan.outputs.clash) {
            Complain(EscapeMessageForTerminal(messages::Text(streams.Shown(*clash), messages::Reader::command_line)));
            return 2;
        }
        if (const auto failure = pipeline::MakeOutputFolders(run_plan)) {
            Complain(
                EscapeMessageForTerminal(messages::Fill(messages::Tr("Cli", "出力先のフォルダを作れません: %1 (%2)"),
                                                        {failure->folder, std::strerror(failure->error)})));
            return 1;
        }
        // Images side by side, one core each, use the machine better than one image's trials side
        // by side, some of which the count-down never needed; a single image gets every core.
        pipeline::RunOptions run_options;
        run_options.images_in_flight =
            run.jobs > 0 ? run.jobs : static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
        run_options.per_file_bytes = per_file;
        run_options.full_quality_readout = false;
        pipeline::Run work(std::move(run_plan), option, adv, pipeline::RunServices{&host, nullptr}, observer, 0,
                           run_options);
        StopOnInterrupt stop(work);
        work.Start();
        work.Wait();
    }
    results.insert(results.end(), observer.results.begin(), observer.results.end());

    if (streams.WritesStandardOutput()) {
        // Standard output holds the picture and nothing else; what happened is on standard error.
        if (!streams.CopyOutput()) return 1;
    } else if (run.json) {
        std::fputs((observer.set ? JsonSetSummary(results, *observer.set) : JsonSummary(results)).c_str(), stdout);
    } else if (!run.quiet && !run.json_lines) {
        std::fputs(TextSummary(results).c_str(), stdout);
        if (observer.set) std::fputs(SetSummaryLine(*observer.set).c_str(), stdout);
    }
    if (!FlushStandardOutput()) return 1;
    const bool every_input_under_target =
        std::all_of(results.begin(), results.end(), [](const InputResult& result) { return EndedUnderTarget(result); });
    return every_input_under_target ? 0 : 1;
}

}  // namespace cli
