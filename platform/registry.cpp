/*
 * Finds the user's registry file under the config folder, reads it whole and looks the value up in
 * its INI sections.
 */
#include "platform/registry.h"

#include "platform/file_stream.h"
#include "platform/ini_document.h"
#include "platform/user_folders.h"

namespace platform {

std::string UserRegistryFile() {
    const std::string base = UserConfigFolder();
    return base.empty() ? std::string() : base + "/registry/HKEY_CURRENT_USER.ini";
}

std::optional<std::string> ReadUserRegistryValue(const std::string& key_path, const std::string& value_name) {
    const std::string file_name = UserRegistryFile();
    // An empty name means no config folder is known, so there is no file to read.
    if (file_name.empty()) return std::nullopt;
    const std::optional<std::vector<uint8_t>> content = ReadWholeFile(file_name);
    if (!content) return std::nullopt;
    std::string value;
    const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());
    if (!IniDocument::Parse(text).Find(key_path, value_name, value)) return std::nullopt;
    return value;
}

}  // namespace platform
