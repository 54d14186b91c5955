#pragma once
// The job object of a run: the engine's job state plus the helpers the job thread works with,
// and the per-image work and folder walk that the job thread procedures call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/job_state.h"
#include "pipeline/exif_ctrl.h"
#include "pipeline/file_ctrl.h"
#include "sources/image_loader.h"

namespace pipeline {

// What became of one input; told to an observer (the command line's summary) on the job thread.
struct ImageOutcome {
    enum Kind { kWritten, kWrittenOverTarget, kSkipped, kFailed, kStopped };
    Kind kind = kFailed;
    std::string source;
    std::string destination;
    int32_t quality = 0;  // of a written file
    uint64_t size = 0;    // of a written file, Exif included
};

class CThreadFunc : public engine::JobState {
public:
    CThreadFunc(engine::SettingsPair* settings, engine::JobContext* context);
    ~CThreadFunc() override;

    // One JPEG file on its own: the whole job, from the Exif check to the end messages.
    void ProcessSingleJpeg();
    // One JPEG file met by the folder walk (the paths of the context name it).
    void ProcessFolderJpeg();
    // One file of another format met by the folder walk.
    void ProcessPluginFile();
    // Compresses the picture the loader holds; a single input ends the job afterwards.
    void ProcessLoadedImage(bool single_input);
    // Walks one folder level, files first, then (with SearchSubFolder) every subfolder.
    void WalkFolder(const std::string& input_folder, const std::string& output_folder);

    // Posts the three messages that end a job; with `pause_and_beep` after the end pause and
    // followed by the information beep, as when the input was processed.
    void PostEndMessages(bool pause_and_beep);
    // Waits until the status dialog exists (boxes of the job need it as their owner), or a stop.
    void WaitForStatusWindow();

    std::unique_ptr<CExifCtrl> ExifCtrl;
    std::unique_ptr<sources::ImageLoader> Loader;
    std::unique_ptr<CFileCtrl> FileCtrl;

    // The pause before the end messages of a processed input, for the status dialog's last
    // read-out; the command line has no dialog and sets 0.
    std::chrono::milliseconds EndPause{100};
    std::function<void(const ImageOutcome&)> OutcomeObserver;

private:
    // The shared steps of a JPEG input; false when it was skipped before decoding.
    bool ProcessJpeg(bool single_file);
    void Warn(const std::string& text);
    void Report(ImageOutcome::Kind kind, const std::string& source, const std::string& destination);
    void ReportSearch(int result, const std::string& source, const std::string& destination);
    void ResetOutput(uint64_t exif_size);

    std::string output_root_;  // the output tree of a folder walk, never walked as input
    int walk_depth_ = 0;
};

// The name a file of another format gets as JPEG: the extension after the last dot becomes "jpg"
// (scan.tiff -> scan.jpg); a name without a dot gets ".jpg".
std::string JpegNameFor(const std::string& name);

}  // namespace pipeline
