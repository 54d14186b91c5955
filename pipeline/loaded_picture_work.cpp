// A picture that comes through the image loader (a file a plug-in reads, or the clipboard): taken
// as R, G, B rows, made grey when asked, searched and written.

#include <cstdint>
#include <cstring>
#include <memory>

#include "inputs/image_loader.h"
#include "pipeline/image_task.h"

namespace pipeline {
namespace {

using engine::Reason;
using engine::Report;

// The run's image loader tells through the run, without an owner window.
class LoaderReports : public engine::Reports {
public:
    explicit LoaderReports(RunObserver& observer) : observer_(observer) {}
    void Tell(const Report& report) override { observer_.Notice(RunNotice{report, false}); }

private:
    RunObserver& observer_;
};

// The picture could not be had; the loader said why.
void Unavailable(ImageTask& task, const Report& why) {
    task.Outcome().picture_unavailable = true;
    Report report = why;
    if (report.path.empty()) report.path = task.Job().source;
    task.End(ImageOutcome::Status::Failed, report);
}

// Grey when asked for.
engine::Result<engine::PreparedPicture> PrepareWhole(ImageTask& task, platform::ByteBuffer samples, uint32_t width,
                                                     uint32_t height, int components, engine::PictureMarkers markers) {
    return engine::PreparePicture(std::move(samples), width, height, components, task.Context().option.GrayScale,
                                  std::move(markers));
}

// A density in pixels per metre as JFIF gives it, in dots per inch, rounded; none when either
// side is unknown or beyond what the JFIF field holds.
engine::PictureMarkers DensityMarkers(int32_t x_per_metre, int32_t y_per_metre) {
    engine::PictureMarkers markers;
    const auto per_inch = [](int32_t per_metre) { return (int64_t{per_metre} * 254 + 5000) / 10000; };
    const int64_t x = per_inch(x_per_metre), y = per_inch(y_per_metre);
    if (x <= 0 || y <= 0 || x > UINT16_MAX || y > UINT16_MAX) return markers;
    markers.has_density = true;
    markers.density_unit = 1;
    markers.x_density = static_cast<uint16_t>(x);
    markers.y_density = static_cast<uint16_t>(y);
    return markers;
}

// A grey picture's R, G, B rows made one grey sample a pixel, in place: its three samples are
// equal, so the first is the grey exactly (the grey of a colour picture would lose a step).
void KeepOneSample(uint8_t* rgb, uint64_t pixels) {
    for (uint64_t i = 0; i < pixels; ++i) rgb[i] = rgb[i * 3];
}

}  // namespace

void ProcessLoadedPicture(ImageTask& task) {
    const ImageJob& job = task.Job();
    ImageWorkContext& context = task.Context();
    LoaderReports reports(context.observer);
    inputs::ImageLoader loader({&reports, context.services.plugins, context.services.clipboard, nullptr, task.PixelLimit()});
    const bool clipboard = job.kind == ImageJob::Kind::Clipboard;
    if (!clipboard) task.RememberSourceTimes();
    const bool loaded = clipboard ? loader.ImportClipboard() : loader.LoadThroughPlugins(job.source, {}, context.stop);
    if (!loaded) return context.stop.stop_requested() ? task.Stopped() : Unavailable(task, loader.LastReport());

    const uint32_t width = loader.Width();
    const uint32_t height = loader.Height();
    // A grey picture stays grey, and a scan keeps its resolution, as they do from a JPEG file.
    const bool grey = loader.LastIsGrey();
    engine::PictureMarkers markers = DensityMarkers(loader.LastXPixelsPerMetre(), loader.LastYPixelsPerMetre());
    platform::ByteBuffer pixels = loader.TakeRgb(context.option.BitFillMethod);
    if (!pixels) return Unavailable(task, loader.LastReport());
    if (grey) KeepOneSample(pixels.get(), uint64_t{width} * height);
    ProcessPixels(task, std::move(pixels), width, height, grey ? 1 : 3, std::move(markers));
}

void ProcessPixels(ImageTask& task, platform::ByteBuffer pixels, uint32_t width, uint32_t height, int components,
                   engine::PictureMarkers markers) {
    ImageWorkContext& context = task.Context();
    const uint64_t stream_target = context.target_bytes;
    task.ResetProgress(stream_target, 0);
    ImageTask::WholePicture whole_picture;
    if (context.option.ShrinkToFit && !context.set) {
        // Kept for a picture that has to be shrunk: the search's own copy may be transformed and
        // its pixels let go.
        const uint64_t bytes = uint64_t{width} * height * static_cast<uint64_t>(components);
        auto kept = std::make_shared<platform::ByteBuffer>(platform::TryAllocate(bytes));
        if (*kept) {
            std::memcpy(kept->get(), pixels.get(), static_cast<size_t>(bytes));
            whole_picture = [&task, kept, width, height, components, markers] {
                return PrepareWhole(task, std::move(*kept), width, height, components, markers);
            };
        }
    }
    engine::Result<engine::PreparedPicture> whole =
        PrepareWhole(task, std::move(pixels), width, height, components, std::move(markers));
    if (!whole) return task.FailWith(whole.failure());
    if (task.SetWantsWholePicture()) return task.ForSetWhole(std::move(*whole), stream_target, {});
    task.SearchAndWrite(engine::MakeSearchable(std::move(*whole), context.encoder), stream_target, {}, whole_picture);
}

}  // namespace pipeline
