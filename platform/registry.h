#pragma once
// The current user's registry values, kept in a text file in INI form:
// ${XDG_CONFIG_HOME:-$HOME/.config}/registry/HKEY_CURRENT_USER.ini. A key path is a section name
// and a value name a key of that section, for example
//
//   [Software\Quenthar\Susie\Plug-in]
//   Path=/usr/local/lib/tessavo/plugins
//
// Section and value names are compared without regard to ASCII case, as the registry does.

#include <optional>
#include <string>

namespace platform {

// The registry file of the current user; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserRegistryFile();

// The value, with blanks around it removed; none when the file, the section or the value is
// missing. Lines may end in LF or CR LF; lines starting with ';' or '#' are comments. When a
// value appears twice in its section, the first one counts.
std::optional<std::string> ReadUserRegistryValue(const std::string& key_path, const std::string& value_name);

}  // namespace platform
