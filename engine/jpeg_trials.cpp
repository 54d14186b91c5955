/*
 * Adapts two ways of running a quality trial to the search's QualityTrials interface, turning each
 * encoder's own result into the search's TrialSize, TrialStream or TrialResult. JpegTrials
 * compresses the prepared pixels through EncodeJpeg or MeasureJpeg. TransformedTrials hands its
 * transformed picture to the trial encoder, along with the limit, whether to count bits first and
 * the stop token. TrialsAtOnce uses a trial kind's MemoryPerTrial to cap how many trials run
 * together.
 */
#include "engine/jpeg_trials.h"

#include <unistd.h>

#include <algorithm>

#include "engine/jpeg/encoder.h"
#include "engine/jpeg/trial_encoder.h"

namespace engine {

TrialSize JpegTrials::Measure(int32_t quality) const {
    MeasuredStream measured = MeasureJpeg(picture_, options_, quality);
    return TrialSize{measured.ok, measured.size, std::move(measured.error)};
}

TrialStream JpegTrials::Encode(int32_t quality) const {
    EncodedStream encoded = EncodeJpeg(picture_, options_, quality);
    return TrialStream{encoded.ok, std::move(encoded.bytes), std::move(encoded.error)};
}

TrialResult JpegTrials::Try(int32_t quality, const TrialAsk& ask) const {
    // When no stream is wanted, the base class's Try is used instead.
    if (!ask.keep_stream) return QualityTrials::Try(quality, ask);
    EncodedStream encoded = EncodeJpeg(picture_, options_, quality);
    TrialResult result;
    result.ok = encoded.ok;
    result.size = encoded.bytes.size();
    result.error = std::move(encoded.error);
    // The stream is kept only when it is strictly under the limit; one of exactly the limit is
    // measured but not kept.
    if (encoded.ok && result.size < ask.limit) {
        result.has_stream = true;
        result.stream = std::move(encoded.bytes);
    }
    return result;
}

uint64_t JpegTrials::MemoryPerTrial() const {
    constexpr uint64_t kRowsAndTables = 1 << 20;
    if (!options_.progressive && !options_.optimize_coding) return kRowsAndTables;
    // Up to three 16-bit coefficients per pixel (no subsampling), fewer with it.
    return kRowsAndTables + uint64_t{picture_.width} * picture_.height * static_cast<uint64_t>(picture_.components) * 2;
}

uint64_t TransformedTrials::MemoryPerTrial() const {
    // One row of MCUs of quantised blocks and libjpeg's tables, whatever the mode; the stream
    // comes on top, and stops growing at the target.
    constexpr uint64_t kRowsAndTables = 1 << 20;
    return kRowsAndTables;
}

int32_t TrialsAtOnce(int32_t wanted, uint64_t memory_per_trial) {
    wanted = std::max<int32_t>(wanted, 1);
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // If sysconf cannot tell, or nothing is needed per trial, `wanted` stands as it is, which also
    // avoids dividing by zero.
    if (pages <= 0 || page_size <= 0 || memory_per_trial == 0) return wanted;
    const uint64_t room = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 2;
    // For example, 1000 free pages of 4096 bytes give 2,048,000 bytes of room, so trials of 1 MiB
    // each run one at a time; the clamp keeps at least one even when the room is smaller.
    return static_cast<int32_t>(std::clamp<uint64_t>(room / memory_per_trial, 1, static_cast<uint64_t>(wanted)));
}

TrialSize TransformedTrials::Measure(int32_t quality) const {
    TrialLength length = MeasureTrial(picture_, quality);
    return TrialSize{length.Ok(), length.bytes, std::move(length.error)};
}

TrialStream TransformedTrials::Encode(int32_t quality) const {
    TrialBytes bytes = EncodeTrial(picture_, quality);
    const bool ok = bytes.Ok();
    return TrialStream{ok, std::move(bytes.bytes), std::move(bytes.error)};
}

TrialResult TransformedTrials::Try(int32_t quality, const TrialAsk& ask) const {
    TrialRequest request;
    // The search's marker for no limit becomes the trial encoder's own.
    request.limit = ask.limit == kUnlimitedTrial ? kNoLimit : ask.limit;
    request.keep_bytes = ask.keep_stream;
    switch (counting_) {
        case TrialCounting::ToTheLimit:
            // A stream that is likely to fit is coded at once: counting it first would only tell
            // what coding tells anyway.
            request.count_first = ask.likely_fits ? CountFirst::WhenItPays : CountFirst::ToTheLimit;
            break;
        case TrialCounting::WhenItPays: request.count_first = CountFirst::WhenItPays; break;
        case TrialCounting::Always: request.count_first = CountFirst::Always; break;
    }
    request.stop = ask.stop;
    TrialOutcome outcome = RunQualityTrial(picture_, quality, request);
    TrialResult result;
    result.abandoned = outcome.abandoned;
    // An abandoned trial is never ok, whatever length it reached.
    result.ok = !outcome.abandoned && outcome.length.Ok();
    result.size = outcome.length.bytes;
    result.at_least = outcome.length.at_least;
    // When counting stopped at the limit, the length is only a lower bound, so the encoder's
    // estimate is reported instead.
    result.expected_size = outcome.length.at_least ? outcome.length.expected : outcome.length.bytes;
    result.error = std::move(outcome.length.error);
    // Only a complete, exact length under the limit brings its stream along.
    if (result.ok && !result.at_least && ask.keep_stream && result.size < ask.limit) {
        result.has_stream = true;
        result.stream = std::move(outcome.stream);
    }
    return result;
}

}  // namespace engine
