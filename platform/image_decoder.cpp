/*
 * Keeps one process-wide image decoder function behind a mutex; SetImageDecoderImpl swaps it and
 * returns the old one, and DecodeImageFile runs whichever is installed.
 */
#include "platform/image_decoder.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& ImplMutex() {
    static std::mutex mutex;
    return mutex;
}

ImageDecoderImpl& Installed() {
    static ImageDecoderImpl impl;
    return impl;
}

}  // namespace

ImageDecoderImpl SetImageDecoderImpl(ImageDecoderImpl impl) {
    std::lock_guard lock(ImplMutex());
    ImageDecoderImpl previous = std::move(Installed());
    Installed() = std::move(impl);
    return previous;
}

std::optional<Bitmap> DecodeImageFile(const std::string& path) {
    // Copied under the lock and run outside it, so a slow decode does not block replacing the
    // decoder; with none installed the result is empty.
    ImageDecoderImpl impl;
    {
        std::lock_guard lock(ImplMutex());
        impl = Installed();
    }
    if (!impl) return std::nullopt;
    return impl(path);
}

}  // namespace platform
