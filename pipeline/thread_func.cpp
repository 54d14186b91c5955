#include "pipeline/thread_func.h"

#include <thread>

#include "platform/beep.h"
#include "platform/message_box.h"

namespace pipeline {

CThreadFunc::CThreadFunc(engine::SettingsPair* settings, engine::JobContext* context)
    : JobState(settings, context),
      // The status dialog does not exist yet, so the helpers' boxes have no owner.
      ExifCtrl(std::make_unique<CExifCtrl>(context->StatusWindow.Load())),
      Loader(std::make_unique<sources::ImageLoader>(context->StatusWindow.Load(), nullptr, context->PluginHost)),
      FileCtrl(std::make_unique<CFileCtrl>()) {
    Codec.Owner = context->StatusWindow.Load();
}

CThreadFunc::~CThreadFunc() = default;

void CThreadFunc::WaitForStatusWindow() {
    // A stop that comes first may have closed the dialog before this thread ever saw it; the job
    // then goes on without an owner for its boxes rather than wait for a dialog that is gone.
    while (!Context->StatusWindow.Load() && Cancel.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CThreadFunc::PostEndMessages(bool pause_and_beep) {
    if (pause_and_beep && EndPause.count() > 0) std::this_thread::sleep_for(EndPause);
    // The manager may delete this object once WM_JOB_FINISHED is handled: copy the handle first.
    const platform::WindowHandle main_window = Context->MainWindow;
    platform::PostMessage(main_window, engine::WM_JOB_FINISHED);
    platform::PostMessage(main_window, engine::WM_STATUS_CLOSE_LABEL);
    platform::PostMessage(main_window, engine::WM_STATUS_COMPLETE);
    if (pause_and_beep) platform::Beep(platform::BeepKind::Information);
}

std::string JpegNameFor(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name + ".jpg" : name.substr(0, dot + 1) + "jpg";
}

}  // namespace pipeline
