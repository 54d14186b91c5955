#include "platform/registry.h"

#include <cstdlib>

#include "platform/file_stream.h"
#include "platform/ini_document.h"

namespace platform {

std::string UserRegistryFile() {
    // As the shell's ${XDG_CONFIG_HOME:-$HOME/.config}: an empty variable counts as unset.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = std::string(home) + "/.config";
    }
    return base + "/registry/HKEY_CURRENT_USER.ini";
}

std::optional<std::string> ReadUserRegistryValue(const std::string& key_path, const std::string& value_name) {
    const std::string file_name = UserRegistryFile();
    if (file_name.empty()) return std::nullopt;
    const std::optional<std::vector<uint8_t>> content = ReadWholeFile(file_name);
    if (!content) return std::nullopt;
    std::string value;
    const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());
    if (!IniDocument::Parse(text).Find(key_path, value_name, value)) return std::nullopt;
    return value;
}

}  // namespace platform
