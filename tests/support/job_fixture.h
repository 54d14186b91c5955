#pragma once
// A run's records, a manager that prepared them, its job object and a message queue standing in
// for the main window (and the status window), for the pipeline's tests. Nothing is started: a
// test calls the job object's steps itself or starts the threads through the manager.

#include <chrono>
#include <memory>
#include <vector>

#include "pipeline/thread_mgr.h"
#include "platform/message_recorder.h"
#include "tests/support/run_fixture.h"

namespace testsupport {

class JobFixture {
public:
    JobFixture() { records.context.MainWindow = window.Handle(); }

    // Prepares the run from the current settings; the status window exists already.
    pipeline::CThreadFunc& Prepare() {
        manager = std::make_unique<pipeline::CThreadMgr>(&records.settings, &records.context);
        records.context.StatusWindow = window.Handle();
        manager->Func->OutcomeObserver = [this](const pipeline::ImageOutcome& outcome) { outcomes.push_back(outcome); };
        return *manager->Func;
    }

    // Every message posted so far.
    std::vector<uint32_t> Posted() {
        while (const auto message = window.TryNext()) posted.push_back(*message);
        return posted;
    }

    RunRecords records;
    platform::MessageRecorder recorder;
    platform::MessageQueue window;
    std::unique_ptr<pipeline::CThreadMgr> manager;
    std::vector<pipeline::ImageOutcome> outcomes;
    std::vector<uint32_t> posted;
};

}  // namespace testsupport
