// The C API: handles around the settings records, and fit calls that run one image job of the
// pipeline (in memory, or as a run of one file under the output rule), exactly as tessavo-cli
// runs it. Nothing here decides anything about pictures; it checks arguments and translates.

#include "tessavo/tessavo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/encoder_options.h"
#include "engine/settings_file.h"
#include "engine/settings_table.h"
#include "engine/target_size.h"
#include "pipeline/image_task.h"
#include "pipeline/planning.h"
#include "pipeline/run.h"

// Holds one call's worth of settings: the engine records and the per-call choices around them. The
// functions below only change their own fields, each after checking its range. The progress and
// stop pointers are borrowed. tessavo_options_copy copies them as they are, so a copy shares the
// same callback, user pointer and tessavo_stop.
struct tessavo_options {
    engine::Settings settings = engine::DefaultSettings();
    // Zero means the hardware thread count, at least 1 (see TrialsAtOnce). Otherwise
    // tessavo_options_set_threads limits it to 1 to kMostThreads.
    int threads = 0;
    bool replace_existing = false;
    bool preserve_times = false;
    // Called from CallObserver::Progress one report at a time under its mutex. A nonzero return
    // from it asks the running call to stop.
    tessavo_progress_fn progress = nullptr;
    void* progress_user = nullptr;
    // Not owned: tessavo_options_free leaves it alone. During a call StopLink registers a callback
    // on its source, so it must outlive every call that uses these options.
    tessavo_stop* stop = nullptr;
};

// A stop the caller may request from any thread. It never stops a call directly; StopLink passes
// it on to the call's own stop source.
struct tessavo_stop {
    std::stop_source source;
};

// Only the in-memory calls fill data; tessavo_fit_file leaves it empty and reports the written
// file through size. The status starts as FAILED, so a result made for a refusal reads as failed.
struct tessavo_result {
    std::vector<uint8_t> data;
    uint64_t size = 0;
    int quality = 0;
    int status = TESSAVO_STATUS_FAILED;
    std::string status_name;
    std::string reason;
    std::string detail;
    int error = 0;
    // Copied from the outcome's shrunk_to; the accessors return them unchanged.
    uint32_t shrunk_width = 0;
    uint32_t shrunk_height = 0;
};

namespace {

using engine::Reason;
using Status = pipeline::ImageOutcome::Status;

// Names that no path can have: a job in memory reads and writes no file, and its input and output
// differ, so that a picture already small enough is copied as tessavo-cli copies it.
constexpr const char* kMemorySource = "\x01memory";
constexpr const char* kMemoryDestination = "\x01memory output";

// Upper bound accepted by tessavo_options_set_threads; 0 is allowed below it and means the
// hardware count.
constexpr int kMostThreads = 256;

bool Holds(engine::SettingRange range, int64_t value) { return range.Holds(value); }

// NotStarted is folded into STOPPED, because the caller sees no difference between a stop before
// the work and a stop during it. Failed, and any value the switch does not name, fall through to
// FAILED.
int StatusCode(Status status) {
    switch (status) {
        case Status::Written: return TESSAVO_STATUS_WRITTEN;
        case Status::Unchanged: return TESSAVO_STATUS_UNCHANGED;
        case Status::WrittenOverTarget: return TESSAVO_STATUS_OVER_TARGET;
        case Status::Skipped: return TESSAVO_STATUS_SKIPPED;
        case Status::Stopped:
        case Status::NotStarted: return TESSAVO_STATUS_STOPPED;
        case Status::Failed: break;
    }
    return TESSAVO_STATUS_FAILED;
}

// The return code for how a picture ended.
int ReturnCode(Status status, Reason reason) {
    switch (status) {
        case Status::Written:
        case Status::Unchanged: return TESSAVO_OK;
        case Status::WrittenOverTarget: return TESSAVO_ERROR_UNREACHABLE;
        case Status::Stopped:
        case Status::NotStarted: return TESSAVO_ERROR_STOPPED;
        case Status::Skipped:
        case Status::Failed: break;
    }
    // Reached only for Skipped and Failed, whose return code depends on the reason. For example,
    // Skipped with existing_output gives TESSAVO_ERROR_OUTPUT, and Failed with at_floor gives
    // TESSAVO_ERROR_UNREACHABLE.
    switch (reason) {
        case Reason::unreachable:
        case Reason::at_floor:
        case Reason::exif_too_large: return TESSAVO_ERROR_UNREACHABLE;
        case Reason::stopped:
        case Reason::not_started: return TESSAVO_ERROR_STOPPED;
        case Reason::no_picture_memory:
        case Reason::no_decode_memory:
        case Reason::no_work_memory:
        case Reason::no_exif_memory:
        case Reason::no_scratch_memory: return TESSAVO_ERROR_MEMORY;
        case Reason::same_name:
        case Reason::existing_output:
        case Reason::output_appeared:
        case Reason::not_a_file:
        case Reason::read_only:
        case Reason::write_failed:
        case Reason::output_is_input:
        case Reason::invalid_output_folder:
        case Reason::no_destination: return TESSAVO_ERROR_OUTPUT;
        case Reason::unusable_setting:
        case Reason::interval_out_of_range: return TESSAVO_ERROR_SETTINGS;
        // Every reason not named above, such as a decoding problem, counts as an input error.
        default: return TESSAVO_ERROR_INPUT;
    }
}

// A result that only tells why (a refusal before any picture was looked at).
int Refused(const engine::Report& report, int code, tessavo_result** result) {
    // The result is made even though the returned code is an error, so the caller must still free
    // it. Only when this allocation fails does *result stay untouched and TESSAVO_ERROR_MEMORY
    // come back.
    tessavo_result* made = new (std::nothrow) tessavo_result;
    if (!made) return TESSAVO_ERROR_MEMORY;
    made->status = TESSAVO_STATUS_FAILED;
    made->status_name = pipeline::StatusName(Status::Failed);
    made->reason = engine::ReasonName(report.reason);
    made->detail = report.detail;
    made->error = report.error;
    *result = made;
    return code;
}

// Takes the outcome and the coded bytes by value so both can be moved in. The return code comes
// from ReturnCode, so a result exists for every ending, including failures.
int Finished(pipeline::ImageOutcome outcome, std::vector<uint8_t> data, tessavo_result** result) {
    tessavo_result* made = new (std::nothrow) tessavo_result;
    if (!made) return TESSAVO_ERROR_MEMORY;
    made->data = std::move(data);
    made->size = outcome.size;
    // A quality is reported only when a trial's bytes were written. Unchanged, skipped, stopped
    // and failed pictures report 0.
    made->quality = outcome.status == Status::Written || outcome.status == Status::WrittenOverTarget ? outcome.quality : 0;
    made->status = StatusCode(outcome.status);
    made->status_name = pipeline::StatusName(outcome.status);
    made->reason = engine::ReasonName(outcome.report.reason);
    made->detail = outcome.report.detail;
    made->error = outcome.report.error;
    made->shrunk_width = outcome.shrunk_to.width;
    made->shrunk_height = outcome.shrunk_to.height;
    *result = made;
    return ReturnCode(outcome.status, outcome.report.reason);
}

// The settings of one call: the options' records with the target, or why they cannot be used.
struct CallSettings {
    // These are copies: a call changes only them, never the options handle, which is why the fit
    // calls can take const options.
    engine::OptionSettings option;
    engine::AdvOptionSettings adv;
    std::optional<engine::Report> refusal;
};

// Stamps the target into the copied option record, then checks it. IntervalCheck runs first and
// SettingsRefusal runs only when the interval passes, so the refusal kept is the first one found.
CallSettings SettingsFor(const tessavo_options& options, const engine::TargetSize& target) {
    CallSettings call{options.settings.option, options.settings.adv, std::nullopt};
    call.option.MaxSize = target.max_size;
    call.option.MaxSizeUnit = static_cast<engine::MaxSizeUnitIndex>(target.unit);
    if (auto refusal = engine::IntervalCheck(call.option)) {
        call.refusal = std::move(refusal);
    } else if (auto unusable = pipeline::SettingsRefusal(call.option, call.adv)) {
        call.refusal = std::move(unusable);
    }
    return call;
}

// hardware_concurrency may report 0, and max with 1u keeps at least one trial. For example,
// threads 0 on a machine reporting 8 gives 8, and threads 3 gives 3.
int32_t TrialsAtOnce(const tessavo_options& options) {
    if (options.threads > 0) return options.threads;
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// What a call hears of its picture: nothing is said to anyone; progress goes to the caller's
// function, which may ask for the stop; the outcome is kept.
class CallObserver : public pipeline::RunObserver {
public:
    // Keeps references to the options and to the call's stop source. Both are locals of the fit
    // call, which outlives this observer.
    CallObserver(const tessavo_options& options, std::stop_source& stop) : options_(options), stop_(stop) {}

    void Notice(const pipeline::RunNotice&) override {}
    // With no callback set it returns before locking, so calls without progress never contend on
    // the mutex.
    void Progress(const pipeline::ImageProgress& progress) override {
        if (!options_.progress) return;
        // Trials side by side may tell at once; the caller's function hears one at a time.
        std::lock_guard lock(mutex_);
        if (options_.progress(options_.progress_user, progress.quality, progress.current_bytes,
                              progress.over_target ? 1 : 0) != 0) {
            // This stops only the current call. tessavo_fit_file turns it into run.RequestStop
            // through its stop_callback. In memory the task watches the token passed in its
            // context.
            stop_.request_stop();
        }
    }
    // Keeps the last outcome reported. tessavo_fit_file reads outcome_ after Wait, and treats an
    // empty value as a stopped run.
    void ImageFinished(const pipeline::ImageOutcome& outcome, size_t) override { outcome_ = outcome; }

    std::optional<pipeline::ImageOutcome> outcome_;

private:
    const tessavo_options& options_;
    std::stop_source& stop_;
    std::mutex mutex_;
};

// The options' stop, passed on to the call's own stop source while the call lasts.
class StopLink {
public:
    // If the options' stop was already requested, std::stop_callback runs at once in this
    // constructor. The call's source is then stopped before any work, which FitInMemory checks
    // right after making the link.
    StopLink(const tessavo_options& options, std::stop_source& call) {
        if (options.stop) link_.emplace(options.stop->source.get_token(), [&call] { call.request_stop(); });
    }

private:
    // Destroying the link deregisters the callback, so the tessavo_stop is touched only while the
    // call lasts.
    std::optional<std::stop_callback<std::function<void()>>> link_;
};

// Checks shared by the calls in memory; TESSAVO_OK when they may go on.
int CheckCall(const tessavo_options*& options, uint64_t target_bytes, tessavo_result** result,
              std::optional<engine::TargetSize>& target) {
    // The result pointer is checked first so that *result can be cleared. From then on, every
    // argument error leaves it null.
    if (!result) return TESSAVO_ERROR_ARGUMENT;
    *result = nullptr;
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    // An empty TargetSize from TargetSizeOfBytes means the byte count cannot be expressed as a
    // target, and the call is refused as an argument error.
    target = engine::TargetSizeOfBytes(target_bytes);
    if (!target) return TESSAVO_ERROR_ARGUMENT;
    return TESSAVO_OK;
}

// One image job whose input and output stay in memory; `work` runs the job's way on its task.
template <typename Work>
int FitInMemory(const tessavo_options& options, const engine::TargetSize& target, tessavo_result** result, Work work) {
    // Only std::bad_alloc is caught. It returns TESSAVO_ERROR_MEMORY with *result still null.
    try {
        const CallSettings call = SettingsFor(options, target);
        if (call.refusal) return Refused(*call.refusal, TESSAVO_ERROR_SETTINGS, result);
        const engine::EncoderOptions encoder = engine::EncoderOptionsFromSettings(call.option, call.adv);
        // A stop source of the call's own. The progress function's stop then ends only this call,
        // and the options' tessavo_stop reaches it through the link.
        std::stop_source stop;
        const StopLink link(options, stop);
        CallObserver observer(options, stop);
        pipeline::ProgressBoard progress{pipeline::RunProgress{}};
        // An empty pattern list kept in a local for the whole call, since the job opens no files
        // to match.
        const std::string no_patterns;
        // The context is pointed at this buffer. Whatever the job leaves in it is moved into the
        // result by Finished.
        std::vector<uint8_t> output;
        // The target bytes are derived again from the MaxSize and unit just stamped by
        // SettingsFor, so the context and the records agree.
        pipeline::ImageWorkContext context{call.option,
                                           call.adv,
                                           encoder,
                                           engine::TargetBytes(call.option.MaxSize, call.option.MaxSizeUnit),
                                           no_patterns,
                                           std::nullopt,
                                           pipeline::OutputPlace::New,
                                           pipeline::RunServices{},
                                           observer,
                                           progress,
                                           stop.get_token(),
                                           TrialsAtOnce(options),
                                           nullptr,
                                           /*full_quality_readout=*/false,
                                           false,
                                           true,
                                           &output};
        pipeline::ImageJob job;
        job.source = kMemorySource;
        job.destination = kMemoryDestination;
        // Task number 0 of a run that has only this one task.
        pipeline::ImageTask task(job, 0, context);
        // A stop already requested, through the link, is recorded as a stopped task without
        // starting the work. Finished then returns TESSAVO_ERROR_STOPPED.
        if (stop.stop_requested()) {
            task.Stopped();
        } else {
            work(task);
        }
        return Finished(std::move(task.Outcome()), std::move(output), result);
    } catch (const std::bad_alloc&) {
        return TESSAVO_ERROR_MEMORY;
    }
}

}  // namespace

extern "C" {

const char* tessavo_version(void) { return TESSAVO_VERSION_TEXT; }

// The texts are static strings: they are never freed and stay valid for the program's life.
const char* tessavo_error_text(int code) {
    switch (code) {
        case TESSAVO_OK: return "the output fits the target";
        case TESSAVO_ERROR_ARGUMENT: return "an argument is missing or out of range";
        case TESSAVO_ERROR_INPUT: return "the picture could not be read";
        case TESSAVO_ERROR_OUTPUT: return "the output was not written";
        case TESSAVO_ERROR_UNREACHABLE: return "no quality brings the picture under the target";
        case TESSAVO_ERROR_STOPPED: return "stopped";
        case TESSAVO_ERROR_MEMORY: return "out of memory";
        case TESSAVO_ERROR_SETTINGS: return "no picture can be coded with these settings";
        default: return "unknown code";
    }
}

// Returns the target in bytes, or 0 for a null pointer, text that does not parse, or no memory, so
// 0 always means no size.
uint64_t tessavo_parse_size(const char* text) {
    if (!text) return 0;
    try {
        const std::optional<engine::TargetSize> size = engine::ParseSize(text);
        return size ? engine::TargetBytes(size->max_size, size->unit) : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// ---- Options ----

tessavo_options* tessavo_options_new(void) {
    // Plain new inside a try; tessavo_options_copy uses nothrow new instead. Either way, a null
    // return means no memory.
    try {
        return new tessavo_options;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The copy duplicates the settings records by value but shares the progress callback, its user
// pointer and any tessavo_stop.
tessavo_options* tessavo_options_copy(const tessavo_options* options) {
    if (!options) return nullptr;
    return new (std::nothrow) tessavo_options(*options);
}

// Deletes only the options; a tessavo_stop set on them must be freed on its own.
void tessavo_options_free(tessavo_options* options) { delete options; }

int tessavo_options_set_mode(tessavo_options* options, int mode) {
    // The mode is an index into kCompModeNames, the same index tessavo_mode_by_name returns.
    if (!options || mode < 0 || mode >= static_cast<int>(engine::kCompModeNames.size())) return TESSAVO_ERROR_ARGUMENT;
    options->settings.option.CompMode = static_cast<engine::CompModeIndex>(mode);
    return TESSAVO_OK;
}

// Matches by exact, case-sensitive strcmp. Returns -1 for a null pointer or an unknown name, which
// tessavo_options_set_mode rejects.
int tessavo_mode_by_name(const char* name) {
    if (!name) return -1;
    const auto& names = engine::kCompModeNames;
    const auto found = std::find_if(names.begin(), names.end(), [name](const char* known) { return std::strcmp(known, name) == 0; });
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

int tessavo_options_set_grayscale(tessavo_options* options, int grey) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->settings.option.GrayScale = grey != 0;
    return TESSAVO_OK;
}

int tessavo_options_set_lowest_quality(tessavo_options* options, int quality) {
    // -1 turns the lowest-quality floor off. The LowestQuality stored earlier is kept, so turning
    // it on again with a value replaces it.
    if (!options || (quality != -1 && !Holds(engine::kQualityRange, quality))) return TESSAVO_ERROR_ARGUMENT;
    options->settings.option.EnableLowestQuality = quality != -1;
    if (quality != -1) options->settings.option.LowestQuality = quality;
    return TESSAVO_OK;
}

int tessavo_options_set_coarse_pass(tessavo_options* options, int enabled, int interval) {
    // The interval is range-checked and stored even when the coarse pass is being disabled.
    if (!options || !Holds(engine::kIntervalRange, interval)) return TESSAVO_ERROR_ARGUMENT;
    options->settings.option.FindOptimizeQuality = enabled != 0;
    options->settings.option.FindOptimizeQualityInterval = interval;
    return TESSAVO_OK;
}

int tessavo_options_set_exif(tessavo_options* options, int keep) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->settings.option.SaveExif = keep != 0;
    return TESSAVO_OK;
}

int tessavo_options_set_shrink(tessavo_options* options, int enabled, int quality) {
    // As with the coarse pass, the shrink quality must be in range even when shrinking is turned
    // off.
    if (!options || !Holds(engine::kShrinkQualityRange, quality)) return TESSAVO_ERROR_ARGUMENT;
    options->settings.option.ShrinkToFit = enabled != 0;
    options->settings.option.ShrinkQuality = quality;
    return TESSAVO_OK;
}

int tessavo_options_set_quant_tables(tessavo_options* options, const uint16_t* luminance, const uint16_t* chrominance) {
    // Both tables null turns custom tables off and keeps the old ones; only one null is an
    // argument error.
    if (!options || (luminance == nullptr) != (chrominance == nullptr)) return TESSAVO_ERROR_ARGUMENT;
    engine::AdvOptionSettings& adv = options->settings.adv;
    adv.CustomQuantizerTable = luminance != nullptr;
    if (luminance) {
        // Each pointer must reach at least 64 readable values; the entries are copied without
        // checking their values.
        std::copy(luminance, luminance + 64, adv.QuantizerTableY.begin());
        std::copy(chrominance, chrominance + 64, adv.QuantizerTableCbCr.begin());
    }
    return TESSAVO_OK;
}

int tessavo_options_set_sampling(tessavo_options* options, int y_h, int y_v, int cb_h, int cb_v, int cr_h, int cr_v) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    // All six factors are checked before any is stored, so a refused call leaves the previous
    // sampling unchanged.
    for (const int factor : {y_h, y_v, cb_h, cb_v, cr_h, cr_v}) {
        if (!Holds(engine::kSamplingFactorRange, factor)) return TESSAVO_ERROR_ARGUMENT;
    }
    engine::AdvOptionSettings& adv = options->settings.adv;
    adv.DownsamplingY = {y_h, y_v};
    adv.DownsamplingCb = {cb_h, cb_v};
    adv.DownsamplingCr = {cr_h, cr_v};
    return TESSAVO_OK;
}

int tessavo_options_set_dct_method(tessavo_options* options, int method) {
    // Accepts every value from TESSAVO_DCT_FLOAT to TESSAVO_DCT_IFAST inclusive.
    if (!options || method < TESSAVO_DCT_FLOAT || method > TESSAVO_DCT_IFAST) return TESSAVO_ERROR_ARGUMENT;
    options->settings.adv.DCTMethod = static_cast<engine::DctMethodIndex>(method);
    return TESSAVO_OK;
}

int tessavo_options_set_smoothing(tessavo_options* options, int level) {
    if (!options || !Holds(engine::kSmoothingRange, level)) return TESSAVO_ERROR_ARGUMENT;
    options->settings.adv.SmoothingLevel = level;
    return TESSAVO_OK;
}

int tessavo_options_set_baseline(tessavo_options* options, int force_baseline) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->settings.adv.ForceBaseline = force_baseline != 0;
    return TESSAVO_OK;
}

int tessavo_options_set_pixel_limit(tessavo_options* options, uint64_t pixels) {
    // Zero is refused. The upper bound is INT32_MAX because PixelLimit is stored as int32_t.
    if (!options || pixels == 0 || pixels > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return TESSAVO_ERROR_ARGUMENT;
    }
    options->settings.option.PixelLimit = static_cast<int32_t>(pixels);
    return TESSAVO_OK;
}

int tessavo_options_set_threads(tessavo_options* options, int threads) {
    if (!options || threads < 0 || threads > kMostThreads) return TESSAVO_ERROR_ARGUMENT;
    options->threads = threads;
    return TESSAVO_OK;
}

int tessavo_options_set_replace_existing(tessavo_options* options, int replace) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->replace_existing = replace != 0;
    return TESSAVO_OK;
}

int tessavo_options_set_preserve_times(tessavo_options* options, int preserve) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->preserve_times = preserve != 0;
    return TESSAVO_OK;
}

// A null function turns progress reports off; the user pointer is stored either way.
int tessavo_options_set_progress(tessavo_options* options, tessavo_progress_fn progress, void* user) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->progress = progress;
    options->progress_user = user;
    return TESSAVO_OK;
}

// Not owned: a null pointer unlinks the stop, and this function never frees one.
int tessavo_options_set_stop(tessavo_options* options, tessavo_stop* stop) {
    if (!options) return TESSAVO_ERROR_ARGUMENT;
    options->stop = stop;
    return TESSAVO_OK;
}

// ---- Stop ----

tessavo_stop* tessavo_stop_new(void) { return new (std::nothrow) tessavo_stop; }

void tessavo_stop_request(tessavo_stop* stop) {
    if (stop) stop->source.request_stop();
}

// Returns 0 for a null stop, so callers may ask without checking.
int tessavo_stop_requested(const tessavo_stop* stop) { return stop && stop->source.stop_requested() ? 1 : 0; }

// Must not be freed while a call whose options point to it is running, since StopLink holds a
// callback on its source.
void tessavo_stop_free(tessavo_stop* stop) { delete stop; }

// ---- Fitting ----

int tessavo_fit_jpeg(const tessavo_options* options, const unsigned char* data, size_t size, uint64_t target_bytes,
                     tessavo_result** result) {
    std::optional<engine::TargetSize> target;
    if (const int code = CheckCall(options, target_bytes, result, target); code != TESSAVO_OK) return code;
    // A null pointer is allowed only with size 0. Empty input then reaches ProcessJpegBytes, and
    // its failure comes back in the result.
    if (!data && size != 0) return TESSAVO_ERROR_ARGUMENT;
    // The span points into the caller's bytes without copying them, so they must stay valid until
    // the call returns.
    const std::span<const uint8_t> bytes(data, size);
    return FitInMemory(*options, *target, result, [bytes](pipeline::ImageTask& task) { ProcessJpegBytes(task, bytes); });
}

int tessavo_fit_pixels(const tessavo_options* options, const unsigned char* pixels, uint32_t width, uint32_t height,
                       size_t stride, int format, uint64_t target_bytes, tessavo_result** result) {
    std::optional<engine::TargetSize> target;
    if (const int code = CheckCall(options, target_bytes, result, target); code != TESSAVO_OK) return code;
    // The format's value is also used as the bytes per pixel when the row length is computed
    // below.
    if (!pixels || width == 0 || height == 0 || (format != TESSAVO_PIXELS_RGB && format != TESSAVO_PIXELS_GREY)) {
        return TESSAVO_ERROR_ARGUMENT;
    }
    // Computed in 64 bits so width times bytes per pixel cannot wrap. The stride may be larger
    // than the row to allow for padding, but never smaller.
    const uint64_t row_bytes = uint64_t{width} * static_cast<uint64_t>(format);
    if (stride < row_bytes) return TESSAVO_ERROR_ARGUMENT;
    return FitInMemory(*options, *target, result, [=](pipeline::ImageTask& task) {
        // Refused before anything is allocated, as every other source of pictures is.
        if (uint64_t{width} * height > task.PixelLimit()) {
            engine::Report report = task.About(Reason::too_large);
            report.width = width;
            report.height = height;
            report.number = static_cast<int64_t>(task.PixelLimit());
            return task.Fail(report);
        }
        // The copy packs the rows tightly. Each row is read at its stride offset and written at a
        // multiple of row_bytes, so padding is dropped.
        platform::ByteBuffer copy = platform::TryAllocate(row_bytes * height);
        if (!copy) return task.Fail(task.About(Reason::no_picture_memory));
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(copy.get() + y * row_bytes, pixels + y * stride, static_cast<size_t>(row_bytes));
        }
        ProcessPixels(task, std::move(copy), width, height, format);
    });
}

int tessavo_fit_file(const tessavo_options* options, const char* source, const char* destination,
                     uint64_t target_bytes, tessavo_result** result) {
    std::optional<engine::TargetSize> target;
    if (const int code = CheckCall(options, target_bytes, result, target); code != TESSAVO_OK) return code;
    // The source must be a non-empty path. A null destination means writing over the source, and
    // an empty destination string is refused.
    if (!source || !*source || (destination && !*destination)) return TESSAVO_ERROR_ARGUMENT;
    try {
        CallSettings call = SettingsFor(*options, *target);
        if (call.refusal) return Refused(*call.refusal, TESSAVO_ERROR_SETTINGS, result);
        const bool in_place = destination == nullptr;
        // Set on the call's copy only, so the same options can serve in-place and new-file calls.
        call.option.OverWrite = in_place;
        // Files only: a folder is a run of its own, and plug-ins are the programs' business.
        const pipeline::ClassifiedInput classified = pipeline::ClassifyInput(source, nullptr);
        // A refusal from ClassifyInput is reported as it is. Anything it classifies as other than
        // a plain file is reported as unsupported.
        if (classified.refusal || classified.kind != pipeline::InputKind::File) {
            engine::Report report = classified.refusal.value_or(engine::ReportOf(Reason::unsupported));
            return Refused(report, TESSAVO_ERROR_INPUT, result);
        }
        // An empty destination string stands for in place, matching in_place above.
        pipeline::RunRequest request = pipeline::MakeRunRequest(pipeline::InputKind::File, source,
                                                                in_place ? std::string() : destination, call.option, "");
        // As tessavo-cli makes its requests: a file written over keeps its times, an output that is
        // already small enough is still there afterwards.
        request.keep_file_times = options->preserve_times || in_place;
        request.keep_already_small = true;
        if (const auto refusal = pipeline::StartRefusal(request, call.option)) {
            // The return code comes from the refusal's reason. For example, same_name gives
            // TESSAVO_ERROR_OUTPUT.
            return Refused(*refusal, ReturnCode(Status::Failed, refusal->reason), result);
        }
        pipeline::OutputPolicy policy;
        policy.replace_existing = options->replace_existing;
        pipeline::RunPlan plan = pipeline::PlanRun({std::move(request)}, policy);
        // The plan holds exactly one request; a clash among its outputs is refused before the run
        // starts.
        if (plan.outputs.clash) return Refused(*plan.outputs.clash, TESSAVO_ERROR_OUTPUT, result);

        std::stop_source stop;
        CallObserver observer(*options, stop);
        pipeline::RunOptions run_options;
        run_options.cores = TrialsAtOnce(*options);
        run_options.full_quality_readout = false;
        // The run is built before the two callbacks below, which need it. Because they are
        // declared after it, they are destroyed first, so no callback can reach a destroyed run.
        pipeline::Run run(std::move(plan), call.option, call.adv, pipeline::RunServices{}, observer, 0, run_options);
        // The caller's stop and the progress function's both end the run.
        const StopLink link(*options, stop);
        const std::stop_callback stop_run(stop.get_token(), [&run] { run.RequestStop(); });
        run.Start();
        // Blocks until the run ends; progress and ImageFinished arrive from the run's threads
        // meanwhile.
        run.Wait();
        if (!observer.outcome_) return Refused(engine::ReportOf(Reason::stopped), TESSAVO_ERROR_STOPPED, result);
        // File calls carry no bytes, and tessavo_result_data returns null for them.
        return Finished(std::move(*observer.outcome_), {}, result);
    } catch (const std::bad_alloc&) {
        return TESSAVO_ERROR_MEMORY;
    } catch (const std::system_error&) {
        // The run's thread could not be started.
        return TESSAVO_ERROR_MEMORY;
    }
}

// ---- Results ----

const unsigned char* tessavo_result_data(const tessavo_result* result) {
    // Null both for no result and for a result without bytes.
    return result && !result->data.empty() ? result->data.data() : nullptr;
}
size_t tessavo_result_data_size(const tessavo_result* result) { return result ? result->data.size() : 0; }
uint64_t tessavo_result_size(const tessavo_result* result) { return result ? result->size : 0; }
int tessavo_result_quality(const tessavo_result* result) { return result ? result->quality : 0; }
int tessavo_result_status(const tessavo_result* result) { return result ? result->status : TESSAVO_STATUS_FAILED; }
// The strings belong to the result and stay valid until tessavo_result_free; a null result gives
// empty strings.
const char* tessavo_result_status_name(const tessavo_result* result) { return result ? result->status_name.c_str() : ""; }
const char* tessavo_result_reason(const tessavo_result* result) { return result ? result->reason.c_str() : ""; }
const char* tessavo_result_detail(const tessavo_result* result) { return result ? result->detail.c_str() : ""; }
int tessavo_result_errno(const tessavo_result* result) { return result ? result->error : 0; }
uint32_t tessavo_result_shrunk_width(const tessavo_result* result) { return result ? result->shrunk_width : 0; }
uint32_t tessavo_result_shrunk_height(const tessavo_result* result) { return result ? result->shrunk_height : 0; }
void tessavo_result_free(tessavo_result* result) { delete result; }

}  // extern "C"
