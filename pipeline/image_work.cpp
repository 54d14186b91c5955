// What the job thread does with one input: a JPEG file (alone or met by the folder walk), a file
// that a plug-in reads, or the clipboard's picture.

#include <thread>
#include <vector>

#include "engine/jpeg/decoder.h"
#include "engine/quality_search.h"
#include "pipeline/thread_func.h"
#include "platform/memory.h"
#include "platform/message_box.h"

namespace pipeline {

void CThreadFunc::Warn(const std::string& text) {
    if (Settings->Adv->NoErrorMessage == 0) {
        platform::ShowMessage(Context->StatusWindow.Load(), text, platform::kAppTitle, platform::kWarningStyle);
    }
}

void CThreadFunc::Report(ImageOutcome::Kind kind, const std::string& source, const std::string& destination) {
    if (!OutcomeObserver) return;
    ImageOutcome outcome{kind, source, destination, 0, 0};
    if (kind == ImageOutcome::kWritten || kind == ImageOutcome::kWrittenOverTarget) {
        outcome.quality = Context->Image->Quality;
        outcome.size = CFileCtrl::QueryFileSize(destination);
    }
    OutcomeObserver(outcome);
}

void CThreadFunc::ReportSearch(int result, const std::string& source, const std::string& destination) {
    if (Cancel.load() != 0) return Report(ImageOutcome::kStopped, source, destination);
    switch (result) {
        case engine::kSearchFinished: return Report(ImageOutcome::kWritten, source, destination);
        case engine::kSearchAtLowestQuality: return Report(ImageOutcome::kWrittenOverTarget, source, destination);
        default: return Report(ImageOutcome::kFailed, source, destination);
    }
}

void CThreadFunc::ResetOutput(uint64_t exif_size) {
    engine::OutputInfo& output = *Context->Output;
    output.Quality = 100;
    output.CurrentSize = 0;
    output.TargetSize = Context->Image->TargetSize.Load();
    output.ExifSize = exif_size;
}

bool CThreadFunc::ProcessJpeg(bool single_file) {
    engine::ImageInfo& image = *Context->Image;
    const std::string source = Context->Paths->Get(engine::JobPaths::kSource);
    const std::string destination = Context->Paths->Get(engine::JobPaths::kDestination);

    // Looked for even without SaveExif, so a file that is no JPEG shows the header message.
    const uint64_t exif_offset = ExifCtrl->FindExif(source);

    Message = FileCtrl->CheckAlreadyBelow(source, image.TargetSize, Settings->Option->MaxSizeUnit);
    if (!Message.empty()) {
        Warn(Message);
        Report(ImageOutcome::kSkipped, source, destination);
        return false;
    }

    const uint64_t full_target = image.TargetSize;
    uint64_t exif_size = 0;
    if (image.KeepExif != 0 && exif_offset != 0) {
        exif_size = ExifCtrl->GetExifSize(source, exif_offset);
        Context->Output->ExifSize = exif_size;
        if (full_target < exif_size) {
            Message = "Exif情報を保持するためには最低 " + std::to_string(exif_size) +
                      " Byte 以上が必要です\n\nExif情報保持の設定を無効にするか目的サイズを大きくしてください\n"
                      "処理はスキップされます";
            Warn(Message);
            Report(ImageOutcome::kSkipped, source, destination);
            return false;
        }
        // The picture gets what the segment leaves of the target.
        image.TargetSize = full_target - exif_size;
    }
    ResetOutput(exif_size);

    // Read before the search: in overwrite mode the search writes its output over the source.
    std::vector<uint8_t> segment;
    if (exif_size != 0) {
        segment.assign(exif_size, 0);
        ExifCtrl->ReadExif(segment.data(), source, exif_offset, exif_size);
    }

    uint32_t width = 0, height = 0;
    const platform::ByteBuffer pixels = engine::DecodeJpegFile(Codec, source, width, height);
    image.Width = width;
    image.Height = height;

    const int result = engine::CompressToTargetSize(pixels.get(), *this);
    if (result == engine::kSearchFinished && Cancel.load() == 0 && exif_size != 0) {
        ExifCtrl->WriteExif(segment.data(), destination, exif_size);
    }
    ReportSearch(result, source, destination);

    if (!single_file) image.TargetSize = full_target;  // the next file of the folder starts afresh
    return true;
}

void CThreadFunc::ProcessSingleJpeg() {
    if (!ProcessJpeg(true)) {
        // A skipped single file ends the job the way a stop does.
        const platform::WindowHandle main_window = Context->MainWindow;
        platform::PostMessage(main_window, engine::WM_JOB_CANCEL);
        platform::PostMessage(main_window, engine::WM_JOB_FINISHED);
        return;
    }
    PostEndMessages(true);
}

void CThreadFunc::ProcessFolderJpeg() { ProcessJpeg(false); }

void CThreadFunc::ProcessPluginFile() {
    const std::string source = Context->Paths->Get(engine::JobPaths::kSource);
    if (!Loader->LoadThroughPlugins(source, false)) {
        Report(ImageOutcome::kFailed, source, Context->Paths->Get(engine::JobPaths::kDestination));
        return;
    }
    ProcessLoadedImage(false);
}

void CThreadFunc::ProcessLoadedImage(bool single_input) {
    engine::ImageInfo& image = *Context->Image;
    const std::string source = Context->Paths->Get(engine::JobPaths::kSource);
    const std::string destination = Context->Paths->Get(engine::JobPaths::kDestination);
    const auto end_after_failure = [&] {
        Report(ImageOutcome::kFailed, source, destination);
        if (single_input) PostEndMessages(false);
    };

    image.Width = Loader->Width();
    image.Height = Loader->Height();
    image.BitCount = Loader->BitsPerPixel();
    platform::ByteBuffer pixels = platform::TryAllocate(static_cast<uint64_t>(image.Width) * image.Height * 4);
    if (!pixels) {
        platform::ShowMessage(Context->StatusWindow.Load(), "メモリ不足のためバッファを確保できません\n処理を中止します",
                              platform::kAppTitle, platform::kErrorStyle);
        return end_after_failure();
    }
    if (!Loader->GetPixels(pixels.get())) return end_after_failure();
    if (!Loader->ConvertPixels(pixels.get(), Settings->Option->BitFillMethod)) return end_after_failure();

    ResetOutput(0);
    const int result = engine::CompressToTargetSize(pixels.get(), *this);
    pixels.reset();
    ReportSearch(result, source, destination);
    if (single_input) PostEndMessages(true);
}

}  // namespace pipeline
