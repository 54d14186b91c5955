#include "engine/quality_search.h"

#include <algorithm>

#include "engine/jpeg/encoder.h"
#include "platform/message_box.h"
#include "platform/memory.h"

namespace engine {
namespace {

class Search {
public:
    Search(const uint8_t* pixels, JobState& job)
        : pixels_(pixels),
          job_(job),
          settings_(*job.Settings),
          context_(*job.Context),
          image_(*context_.Image),
          output_(*context_.Output) {}

    int Run();

private:
    // Compresses at `quality` into the search buffer. A failed trial leaves the previous size.
    void Trial(int32_t quality) {
        image_.Quality = quality;
        uint64_t size = 0;
        if (input_ready_ && CompressPreparedToMemory(input_, buffer_.get(), capacity_, size, settings_, context_)) {
            size_ = size;
        }
        if (job_.TrialObserver) job_.TrialObserver(quality, size_);
    }
    void Publish(int32_t quality) {
        output_.Quality = quality;
        output_.CurrentSize = size_ + output_.ExifSize;
    }
    // A size equal to the target does not fit.
    bool Fits() const { return size_ < image_.TargetSize.Load(); }
    bool Cancelled() const { return job_.Cancel.load() != 0; }
    void Warn(const char* text) {
        if (settings_.Adv->NoErrorMessage == 0) Show(text, platform::kWarningStyle);
    }
    void Show(const std::string& text, platform::MessageStyle style) {
        platform::ShowMessage(context_.StatusWindow.Load(), text, platform::kAppTitle, style);
    }
    bool WriteDestination() {
        return CompressToFile(job_.Codec, context_.Paths->Get(JobPaths::kDestination), pixels_, settings_, context_);
    }
    int ReportWriteFailure() {
        job_.Message = "Jpegファイルの作成に失敗しました\n" +
                       StripLongPathPrefix(context_.Paths->Get(JobPaths::kDestination));
        Show(job_.Message, platform::kErrorStyle);
        return kSearchFailed;
    }

    const uint8_t* pixels_;
    JobState& job_;
    const SettingsPair& settings_;
    const JobContext& context_;
    ImageInfo& image_;
    OutputInfo& output_;
    platform::ByteBuffer buffer_;
    uint64_t capacity_ = 0;
    EncoderInput input_;
    bool input_ready_ = false;
    uint64_t size_ = 0;
};

int Search::Run() {
    const OptionSettings& option = *settings_.Option;

    capacity_ = static_cast<uint64_t>(image_.Width) * image_.Height * 3;
    buffer_ = platform::TryAllocate(capacity_);
    if (!buffer_) {
        Show("メモリ不足のためバッファを確保できません\n処理を中止します", platform::kErrorStyle);
        return kSearchFailed;
    }
    // The grey copy of a grayscale job is made once for all trials; without pixels every trial
    // fails silently and the final write reports the failure.
    input_ready_ = PrepareEncoderInput(job_.Codec, pixels_, image_, input_);

    Trial(100);
    output_.FullQualitySize = size_ + output_.ExifSize;

    Trial(0);
    Publish(0);
    if (!Fits()) {
        Warn("最大圧縮率でも目的サイズ以下にできません\n画像を縮小するかパラメータを変更してください");
        return kSearchFailed;
    }

    int32_t start = 100;
    if (option.FindOptimizeQuality != 0) {
        // Coarse pass: quality 0 fitted above, and anything at or below 0 acts as 1, so this ends.
        // The start-up check keeps the interval in 1..99; a step below 1 would never end the pass.
        const int32_t interval = std::max<int32_t>(option.FindOptimizeQualityInterval, 1);
        int32_t q = 100;
        for (;; q -= interval) {
            Trial(q);
            if (Fits()) break;
        }
        start = std::min<int32_t>(q + interval, 100);
    }

    if (option.EnableLowestQuality != 0) {
        const int32_t lowest = image_.LowestQuality;
        Trial(lowest);
        Publish(lowest);
        if (!Fits()) {
            Warn("目的サイズ以上ですが品質の下限値に達したため処理を中止します");
            // Written at the lowest quality even though it is too large; a failed write is
            // reported like any other.
            if (!WriteDestination()) return ReportWriteFailure();
            return kSearchAtLowestQuality;
        }
    } else {
        image_.LowestQuality = 0;
    }

    int32_t q = option.FindOptimizeQuality != 0 ? start : 100;
    for (;; --q) {
        Trial(q);
        Publish(q);
        if (Fits() || Cancelled() || q <= image_.LowestQuality) break;
    }

    if (Cancelled()) return kSearchFinished;

    if (!WriteDestination()) return ReportWriteFailure();
    return kSearchFinished;
}

}  // namespace

int CompressToTargetSize(const uint8_t* pixels, JobState& job) { return Search(pixels, job).Run(); }

}  // namespace engine
