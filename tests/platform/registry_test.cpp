/*
 * Checks how the user registry is found and read. Its file lies at registry/HKEY_CURRENT_USER.ini
 * under XDG_CONFIG_HOME, or under HOME/.config when that variable is unset or empty, and the path
 * is empty when neither is set. Values are looked up by section and name in INI text with CRLF or
 * LF line endings. A missing file, section or name gives no value, while an empty value gives an
 * empty string.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/plugin_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ScopedEnvironment;
using testsupport::TempDir;

const std::string kKey = "Software\\Quenthar\\Susie\\Plug-in";

// The mkdir result is ignored, so a test may call this again once the folder exists, and the file
// is simply rewritten.
void WriteRegistry(const std::string& config_home, const std::string& text) {
    mkdir((config_home + "/registry").c_str(), 0755);
    testsupport::WriteText(config_home + "/registry/HKEY_CURRENT_USER.ini", text);
}

TEST(Registry, FileLiesUnderXdgConfigHomeOrHomeConfig) {
    {
        const ScopedEnvironment config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(platform::UserRegistryFile(), "/somewhere/config/registry/HKEY_CURRENT_USER.ini");
    }
    for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const ScopedEnvironment config("XDG_CONFIG_HOME", unset);
        const ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(platform::UserRegistryFile(), "/home/someone/.config/registry/HKEY_CURRENT_USER.ini");
    }
    const ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    const ScopedEnvironment home("HOME", std::nullopt);
    EXPECT_EQ(platform::UserRegistryFile(), "");
    EXPECT_FALSE(platform::ReadUserRegistryValue(kKey, "Path"));
}

TEST(Registry, ReadsTheValueOfItsSection) {
    TempDir dir;
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path());
    WriteRegistry(dir.Path(),
                  "; plug-ins\r\n"
                  "[Software\\Other]\r\n"
                  "Path=/wrong\r\n"
                  "[Software\\Quenthar\\Susie\\Plug-in]\r\n"
                  "Other=1\r\n"
                  "Path = /opt/plugins folder \r\n"
                  "Path=/second\r\n"
                  "[Software\\Later]\r\n"
                  "Path=/later\r\n");
    // Spaces around the equals sign and at the line's end are trimmed while the inner one stays,
    // and the section's first Path wins over /second.
    EXPECT_EQ(platform::ReadUserRegistryValue(kKey, "Path"), "/opt/plugins folder");
    // Names are compared as the registry does, without regard to case.
    EXPECT_EQ(platform::ReadUserRegistryValue("software\\quenthar\\susie\\plug-in", "PATH"), "/opt/plugins folder");
    EXPECT_EQ(platform::ReadUserRegistryValue("Software\\Other", "Path"), "/wrong");
    EXPECT_EQ(platform::ReadUserRegistryValue(kKey, "Other"), "1");
}

TEST(Registry, MissingFileSectionOrValueIsNoValue) {
    TempDir dir;
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path());
    EXPECT_FALSE(platform::ReadUserRegistryValue(kKey, "Path"));
    // Neither the parent section's Path nor the longer name Paths answers for Path.
    WriteRegistry(dir.Path(), "[Software\\Quenthar\\Susie]\nPath=/parent\n[Software\\Quenthar\\Susie\\Plug-in]\nPaths=/x\n");
    EXPECT_FALSE(platform::ReadUserRegistryValue(kKey, "Path"));
    // A pair before any section heading belongs to no section.
    WriteRegistry(dir.Path(), "Path=/outside-any-section\n");
    EXPECT_FALSE(platform::ReadUserRegistryValue(kKey, "Path"));
}

TEST(Registry, EmptyValueIsAValue) {
    TempDir dir;
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path());
    WriteRegistry(dir.Path(), "[Software\\Quenthar\\Susie\\Plug-in]\nPath=\n");
    EXPECT_EQ(platform::ReadUserRegistryValue(kKey, "Path"), "");
}

}  // namespace
