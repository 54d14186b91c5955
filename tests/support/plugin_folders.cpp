/*
 * Builds the throwaway surroundings the plug-in host tests run in, and the helpers that change and
 * restore process-wide state. PluginFolders makes its subfolders under a TempDir, then points
 * XDG_CONFIG_HOME at one of them through a ScopedEnvironment and moves into another through a
 * ScopedCurrentDirectory. Members are destroyed in reverse declaration order, so the directory and
 * the variable are put back before the TempDir removes the tree. Environment and working directory
 * belong to the whole process, so these objects affect every thread while they live.
 */
#include "tests/support/plugin_folders.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {
namespace {

// Resolves symlinks and dot parts, so the stored paths match what the system reports for the same
// folders; it throws rather than return an unresolved path.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) throw std::runtime_error("realpath failed for " + path);
    return resolved;
}

// mkdir fails when the folder exists or its parent is missing, so parents must be made first;
// "config" is made in the initialiser list before the constructor body makes "config/registry".
std::string MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir failed for " + path);
    return RealPath(path);
}

// Keeps an unset variable (nullopt) apart from one set to an empty string, so the destructor can
// restore either exactly.
std::optional<std::string> Getenv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

inputs::PluginCalls TestPluginCalls() {
    inputs::PluginCalls calls;
    calls.helper = kPluginHelper;
    return calls;
}

// previous_ reads name_, which is declared earlier and so already holds the moved-in name; reading
// the parameter here would see a moved-from string.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(Getenv(name_)) {
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& folder) {
    previous_ = std::filesystem::current_path().string();
    if (chdir(folder.c_str()) != 0) throw std::runtime_error("chdir failed for " + folder);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    // Destructors are noexcept by default, so a failure ends the process here instead of leaving
    // later tests in the wrong folder.
    if (chdir(previous_.c_str()) != 0) std::abort();
}

// Initialisation follows declaration order: dir_ exists before root_ resolves it, and each folder
// exists before config_home_ and current_directory_ point at it.
PluginFolders::PluginFolders()
    : root_(RealPath(dir_.Path())),
      program_(MakeFolder(root_ + "/program")),
      current_(MakeFolder(root_ + "/current")),
      registry_(MakeFolder(root_ + "/registry-plugins")),
      config_home_("XDG_CONFIG_HOME", MakeFolder(root_ + "/config")),
      current_directory_(current_) {
    MakeFolder(root_ + "/config/registry");
}

void PluginFolders::WriteRegistryFile(const std::string& text) const {
    WriteText(root_ + "/config/registry/HKEY_CURRENT_USER.ini", text);
}

void PluginFolders::SetRegistryFolder(const std::string& folder) const {
    // The doubled backslashes become single ones in the file; the folder is written as it is, with
    // no quoting.
    WriteRegistryFile("[Software\\Quenthar\\Susie\\Plug-in]\nPath=" + folder + "\n");
}

void PluginFolders::Install(const std::string& plugin, const std::string& folder, const std::string& name) {
    // overwrite_existing lets a test install the same name twice; copying leaves the built plug-in
    // untouched.
    std::filesystem::copy_file(plugin, folder + "/" + name, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace testsupport
