/*
 * Holds the installed clipboard behind a mutex, and falls back to one that offers nothing.
 */
#include "platform/clipboard.h"

#include <mutex>

namespace platform {
namespace {

// A process without a clipboard: nothing to offer, nothing to open.
class NoClipboard : public Clipboard {
public:
    bool HasBitmap() override { return false; }
    bool Open() override { return false; }
    std::optional<Bitmap> CopyBitmap() override { return std::nullopt; }
    void Close() override {}
};

std::mutex& ImplMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Clipboard>& Installed() {
    static std::shared_ptr<Clipboard> impl;
    return impl;
}

}  // namespace

// Returns the previous clipboard. Callers that still hold it keep it alive through their shared
// pointers.
std::shared_ptr<Clipboard> SetClipboardImpl(std::shared_ptr<Clipboard> impl) {
    std::lock_guard lock(ImplMutex());
    std::shared_ptr<Clipboard> previous = std::move(Installed());
    Installed() = std::move(impl);
    return previous;
}

std::shared_ptr<Clipboard> CurrentClipboard() {
    {
        std::lock_guard lock(ImplMutex());
        // Returned while the lock is held, so a concurrent replacement cannot swap it out
        // mid-copy.
        if (Installed()) return Installed();
    }
    // A single static fallback that every caller shares whenever nothing is installed.
    static const std::shared_ptr<Clipboard> none = std::make_shared<NoClipboard>();
    return none;
}

}  // namespace platform
