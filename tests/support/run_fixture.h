#pragma once
// The records a main window owns for a run, wired together with the default settings, and a job
// object for the engine. A test changes the settings, then calls Prepare() to fill the image
// record the way the start of a run does.

#include <string>

#include "engine/job_state.h"
#include "engine/run_records.h"
#include "engine/settings.h"

namespace testsupport {

struct RunRecords : engine::OwnedRunRecords {
    RunRecords() {
        context.Simd = &adv.SimdEnabled;
        context.PluginPatterns = &patterns;
    }

    // ImageInfo from the settings, as a run's set-up fills it, with the picture's size.
    void Prepare(uint32_t width, uint32_t height) {
        engine::PrepareImageInfo(image, option);
        image.Width = width;
        image.Height = height;
        output.Quality = 100;
        output.CurrentSize = 0;
        output.TargetSize = image.TargetSize.Load();
    }

    engine::OptionSettings option = engine::DefaultOptionSettings();
    engine::AdvOptionSettings adv = engine::DefaultAdvOptionSettings();
    engine::SettingsPair settings{&option, &adv};
    std::string patterns;
};

}  // namespace testsupport
