#pragma once
// The trials of the quality search on a real picture, with the run's options at one quality:
//   JpegTrials        a whole compression through libjpeg per trial, from the picture's pixels;
//   TransformedTrials from a picture transformed once (engine/jpeg/transformed_picture.h): each
//                     trial only quantises and entropy-codes, byte for byte the same streams.
// Both keep no bytes when measuring and share nothing between calls.

#include "engine/encoder_options.h"
#include "engine/jpeg/transformed_picture.h"
#include "engine/prepared_picture.h"
#include "engine/quality_search.h"

namespace engine {

class JpegTrials : public QualityTrials {
public:
    // Both must outlive the trials.
    JpegTrials(const PreparedPicture& picture, const EncoderOptions& options) : picture_(picture), options_(options) {}

    TrialSize Measure(int32_t quality) const override;
    TrialStream Encode(int32_t quality) const override;
    // The whole stream when it is wanted, so that the trial that fits is not compressed again.
    TrialResult Try(int32_t quality, const TrialAsk& ask) const override;
    // What one compression holds besides the picture: a whole-picture coefficient buffer when
    // libjpeg needs one (progressive or optimised streams).
    uint64_t MemoryPerTrial() const;

private:
    const PreparedPicture& picture_;
    const EncoderOptions& options_;
};

// Whether to count a sequential trial's bits before coding it; see CountFirst in trial_encoder.h.
enum class TrialCounting { ToTheLimit, WhenItPays, Always };

class TransformedTrials : public QualityTrials {
public:
    // The picture must outlive the trials.
    explicit TransformedTrials(const TransformedPicture& picture, TrialCounting counting = TrialCounting::ToTheLimit)
        : picture_(picture), counting_(counting) {}

    TrialSize Measure(int32_t quality) const override;
    TrialStream Encode(int32_t quality) const override;
    // Stops at the limit, keeps the stream when asked, and is abandoned at a stop.
    TrialResult Try(int32_t quality, const TrialAsk& ask) const override;
    // What one trial holds: a row of MCUs of quantised blocks and libjpeg's tables.
    uint64_t MemoryPerTrial() const;

private:
    const TransformedPicture& picture_;
    TrialCounting counting_;
};

// How many trials may run at once: `wanted` (at least 1), held to what half of the memory the
// system has free can give them.
int32_t TrialsAtOnce(int32_t wanted, uint64_t memory_per_trial);

}  // namespace engine
