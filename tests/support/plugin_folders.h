#pragma once
// The folders the plug-in host scans, for the tests of every area: a registry folder named in a
// registry file of the test's own, and the current directory; the plug-ins we ship, as built, and
// the helper that runs them.

#include <optional>
#include <string>

#include "inputs/susie/plugin_host.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

// The plug-ins we ship, as the build made them.
inline const std::string kShippedBmpPlugin = TESSAVO_IFBMP_PLUGIN;
inline const std::string kShippedPngPlugin = TESSAVO_IFPNG_PLUGIN;
// The helper that runs plug-ins: a test's executable lies where the program would not find it.
inline const std::string kPluginHelper = TESSAVO_PLUGIN_HELPER;

// How a host built by a test calls its plug-ins: through the built helper, with the program's
// time limits.
inputs::PluginCalls TestPluginCalls();

// Sets an environment variable (or removes it, for none) and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Changes the current directory and changes it back.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& folder);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::string previous_;
};

// A temporary world for the host: XDG_CONFIG_HOME points into it (with no registry file yet), a
// folder stands for the program's own plug-in folder, and the current directory is another
// folder of it (whose plug-ins must never load). All is restored on destruction.
class PluginFolders {
public:
    PluginFolders();

    // The folders' real paths (the current one as getcwd reports it).
    const std::string& Program() const { return program_; }
    const std::string& Current() const { return current_; }
    const std::string& Registry() const { return registry_; }
    std::string Path(const std::string& name) const { return dir_ / name; }

    // Writes the registry file naming `folder` as the plug-in folder.
    void SetRegistryFolder(const std::string& folder) const;
    void WriteRegistryFile(const std::string& text) const;
    // Copies a built plug-in into `folder` under `name`.
    static void Install(const std::string& plugin, const std::string& folder, const std::string& name);

private:
    testsupport::TempDir dir_;
    std::string root_;
    std::string program_;
    std::string current_;
    std::string registry_;
    ScopedEnvironment config_home_;
    ScopedCurrentDirectory current_directory_;
};

}  // namespace testsupport
