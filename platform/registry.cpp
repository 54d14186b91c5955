#include "platform/registry.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace platform {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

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
    std::ifstream file(file_name, std::ios::binary);
    if (!file) return std::nullopt;

    bool in_section = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            const size_t close = text.rfind(']');
            in_section = close != std::string_view::npos && SameName(Trim(text.substr(1, close - 1)), key_path);
            continue;
        }
        if (!in_section) continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        if (SameName(Trim(text.substr(0, equals)), value_name)) return std::string(Trim(text.substr(equals + 1)));
    }
    return std::nullopt;
}

}  // namespace platform
