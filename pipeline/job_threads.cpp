// The job thread procedures, one per input kind, and the monitor thread that drives the status
// dialog. Both only post messages to the main window and poll the flags it sets.

#include <thread>

#include "engine/run_records.h"
#include "pipeline/thread_mgr.h"
#include "platform/message_box.h"

namespace pipeline {

using std::chrono::milliseconds;

void RunFileJob(CThreadFunc* job) {
    job->WaitForStatusWindow();
    job->ProcessSingleJpeg();
}

void RunFolderJob(CThreadFunc* job) {
    job->WaitForStatusWindow();
    engine::JobPaths& paths = *job->Context->Paths;
    const std::string input_folder = paths.Get(engine::JobPaths::kSource);
    const std::string output_folder = paths.Get(engine::JobPaths::kDestination);
    job->WalkFolder(input_folder, output_folder);
    // The walk left the last file's paths; the same folder can be started again at once.
    paths.Set(engine::JobPaths::kSource, input_folder);
    paths.Set(engine::JobPaths::kDestination, output_folder);
    job->PostEndMessages(true);
}

void RunClipboardJob(CThreadFunc* job) {
    job->WaitForStatusWindow();
    if (!job->Loader->ImportClipboard(false)) return job->PostEndMessages(false);
    job->ProcessLoadedImage(true);
}

void RunPluginJob(CThreadFunc* job) {
    job->WaitForStatusWindow();
    if (!job->Loader->LoadThroughPlugins(job->Context->Paths->Get(engine::JobPaths::kSource), false)) {
        return job->PostEndMessages(false);
    }
    job->ProcessLoadedImage(true);
}

void RunMonitor(CThreadFunc* job) {
    engine::JobContext& context = *job->Context;
    const platform::WindowHandle main_window = context.MainWindow;
    const auto running = [job] { return job->Running.load() == 1; };
    const auto cancelled = [job] { return job->Cancel.load() != 0; };

    // Until the first measurement there is nothing to show; a stop now closes the dialog at once,
    // also when the job has ended by the time this thread looks (a skipped file).
    const auto measured = [&context] { return context.Output->FullQualitySize.Load() != 0; };
    while (running() && !measured() && !cancelled()) {
        job->WaitFor(milliseconds(1), [&] { return cancelled() || !running(); });
    }
    if (cancelled() && !measured()) {
        platform::PostMessage(main_window, engine::WM_STATUS_CLOSE);
        return;
    }

    while (!cancelled() && running()) {
        platform::PostMessage(main_window, engine::WM_STATUS_REFRESH);
        job->WaitFor(milliseconds(100), [&] { return cancelled() || !running(); });
    }

    if (cancelled()) {
        platform::ShowMessage(context.StatusWindow.Load(), "処理を中止しました", platform::kAppTitle,
                              platform::kWarningStyle);
    } else if (job->Settings->Option->AutoCloseStatusDialog.Load() == 0) {
        // Read now, from the live settings: the check box counts as the user left it.
        while (job->CloseAck.load() != 1) {
            job->WaitFor(milliseconds(100), [job] { return job->CloseAck.load() == 1; });
        }
    }
    job->CloseAck = 0;
    platform::PostMessage(main_window, engine::WM_STATUS_CLOSE);
}

}  // namespace pipeline
