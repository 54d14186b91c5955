#include "engine/profile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <unistd.h>

#include "platform/file_stream.h"
#include "platform/replacement_file.h"
#include "platform/user_folders.h"

namespace engine {
namespace {

constexpr size_t kMaxValueLength = 4095;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int32_t ParseLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

Profile::Profile(std::string path) : path_(std::move(path)) {
    const std::optional<std::vector<uint8_t>> content = platform::ReadWholeFile(path_);
    if (!content) {
        // A missing file reads as empty; one that exists but cannot be read (or is no regular
        // file) must not be replaced.
        state_ = access(path_.c_str(), F_OK) != 0 ? SettingsFileState::Missing : SettingsFileState::Unreadable;
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());
    if (platform::LooksLikeUtf16(text)) {
        // Read as UTF-8 it would give no key at all, and a save would put an unreadable mix in its
        // place: the defaults serve and the file stays as it is.
        state_ = SettingsFileState::Utf16;
        return;
    }
    state_ = SettingsFileState::Read;
    document_ = platform::IniDocument::Parse(text);
}

int32_t Profile::GetProfileInt(std::string_view section, std::string_view key, int32_t fallback) const {
    std::string value;
    if (!document_.Find(section, key, value) || value.empty()) return fallback;
    return ParseLeadingInt(value);
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::string value;
    if (!document_.Find(section, key, value)) return std::string(fallback);
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

void Profile::WriteProfileInt(std::string_view section, std::string_view key, int32_t value) {
    WriteProfileString(section, key, std::to_string(value));
}

void Profile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    document_.Set(section, key, value);
}

bool Profile::Save() const {
    if (!Readable()) return false;
    const std::string text = document_.Serialize();
    // The settings' own folder (the XDG one) is made when the file is first written.
    const size_t slash = path_.find_last_of('/');
    if (slash != std::string::npos && slash > 0) platform::MakeFolders(path_.substr(0, slash));
    platform::ReplacementFile file(path_);
    if (!file.Open()) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) return false;
    return file.Commit();
}

}  // namespace engine
