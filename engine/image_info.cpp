/*
 * Resets the image record for a new run. The geometry is zeroed, and the settings' grey,
 * compression and Exif choices become the record's flags. The search starts at quality 100, and
 * the target is converted to bytes.
 */
#include "engine/image_info.h"

#include "engine/settings.h"

namespace engine {

void PrepareImageInfo(ImageInfo& image, const OptionSettings& option) {
    image.Width = 0;
    image.Height = 0;
    image.BitCount = 0;
    // GrayScale 0 gives 1 (colour) and 1 gives 0 (grey); any other value only has its lowest bit
    // flipped.
    image.Color = option.GrayScale ^ 1;
    image.Progressive = (option.CompMode == kCompProgressive || option.CompMode == kCompOptimizedProgressive) ? 1 : 0;
    image.Optimize = option.CompMode == kCompOptimized ? 1 : 0;
    image.KeepExif = option.SaveExif != 0 ? 1 : 0;
    image.Quality = 100;
    image.LowestQuality = option.LowestQuality;
    image.TargetSize = TargetBytes(option.MaxSize, option.MaxSizeUnit);
}

}  // namespace engine
