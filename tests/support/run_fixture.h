#pragma once
// A run of the pipeline driven to its end in a test: the default settings (which a test changes
// first), a recorder in place of the person who answers the run's boxes, and everything the run
// told its observer.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "messages/wording.h"
#include "pipeline/run.h"
#include "tests/support/message_recorder.h"

namespace testsupport {

class RecordingObserver : public pipeline::RunObserver {
public:
    explicit RecordingObserver(MessageRecorder& recorder) : recorder_(recorder) {}

    // The owner recorded for the boxes that belong to the window showing the run.
    static const void* RunWindow() {
        static const int marker = 0;
        return &marker;
    }

    void ImageStarted(const pipeline::ImageJob& job, size_t) override {
        if (on_started) on_started(job);
        std::lock_guard lock(mutex_);
        started.push_back(job);
    }
    void Progress(const pipeline::ImageProgress& trial) override {
        if (on_progress) on_progress(trial);
        std::lock_guard lock(mutex_);
        progress.push_back(trial);
    }
    void Notice(const pipeline::RunNotice& notice) override {
        recorder_.Record(notice.owned_by_run_window ? RunWindow() : nullptr, messages::Box(notice.report));
    }
    void ImageFinished(const pipeline::ImageOutcome& outcome, size_t) override {
        std::lock_guard lock(mutex_);
        outcomes.push_back(outcome);
    }
    void RunFinished(const pipeline::RunEnd& end_of_run) override {
        std::lock_guard lock(mutex_);
        end = end_of_run;
        ++finished_count;
    }

    // Called on the worker as an image starts, before it is recorded.
    std::function<void(const pipeline::ImageJob&)> on_started;
    // Called on the worker with every published trial, before it is recorded.
    std::function<void(const pipeline::ImageProgress&)> on_progress;
    std::vector<pipeline::ImageJob> started;
    std::vector<pipeline::ImageProgress> progress;
    std::vector<pipeline::ImageOutcome> outcomes;
    pipeline::RunEnd end;
    int finished_count = 0;

private:
    MessageRecorder& recorder_;
    std::mutex mutex_;
};

struct RunFixture {
    // A request for the current settings.
    pipeline::RunRequest Request(pipeline::InputKind kind, std::string source, std::string destination) const {
        pipeline::RunRequest request;
        request.kind = kind;
        request.source = std::move(source);
        request.destination = std::move(destination);
        request.overwrite = option.OverWrite;
        request.subfolders = option.SearchSubFolder;
        request.plugin_patterns = plugin_patterns;
        return request;
    }
    // Runs the request to its end; the run stays for a look at its progress.
    pipeline::Run& RunToEnd(const pipeline::RunRequest& request, uint64_t previous_full_quality_bytes = 0) {
        run = std::make_unique<pipeline::Run>(request, option, adv, services, observer, previous_full_quality_bytes);
        run->Start();
        run->Wait();
        return *run;
    }
    pipeline::Run& RunFile(const std::string& source, const std::string& destination) {
        return RunToEnd(Request(pipeline::InputKind::File, source, destination));
    }

    engine::OptionSettings option = engine::DefaultOptionSettings();
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    MessageRecorder recorder;
    RecordingObserver observer{recorder};
    pipeline::RunServices services;
    std::string plugin_patterns;
    std::unique_ptr<pipeline::Run> run;
};

}  // namespace testsupport
