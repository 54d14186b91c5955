#include "platform/temporary_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/replacement_file.h"
#include "tests/platform/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;
using Refusal = platform::ReplacementFile::Refusal;

std::span<const uint8_t> Text(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

size_t TemporaryNamesIn(const std::string& folder) {
    size_t count = 0;
    for (const std::string& name : testsupport::ListFolder(folder)) count += name.rfind(platform::kTemporaryPrefix, 0) == 0;
    return count;
}

// Where the file system has no unnamed files, the files being written have names; a process that
// must end at once removes them all, and makes none after.
TEST(TemporaryFiles, AnEndingProcessRemovesEveryNamedTemporaryFile) {
    TempDir dir;
    testsupport::WriteText(dir / "photo.jpg", "the original");
    const testsupport::ChildEnd end = testsupport::InChild([&]() -> std::string {
        const platform::ReplacementTerms named{.ways = {.unnamed_files = false}};
        platform::ReplacementFile replacing(dir / "photo.jpg", named);
        platform::ReplacementFile creating(dir / "new.jpg", named);
        if (!replacing.Open() || !creating.Open()) return "not opened";
        replacing.Write(Text("half"));
        creating.Write(Text("half"));
        std::fflush(replacing.Stream());
        if (TemporaryNamesIn(dir.Path()) != 2) return "no named files to remove";

        platform::RemoveTemporaryFiles();
        if (TemporaryNamesIn(dir.Path()) != 0) return "named files left";
        platform::ReplacementFile later(dir / "later.jpg", named);
        if (later.Open() || later.Error() != ECANCELED) return "a named file made after the end";
        // An unnamed file can be written, but it gets no name to move into place with.
        platform::ReplacementFile unnamed(dir / "later.jpg");
        if (unnamed.Open() && unnamed.Commit()) return "an unnamed file named after the end";
        if (replacing.Commit()) return "a removed file moved into place";
        std::_Exit(0);  // as the signal thread ends: no destructor runs
    });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.report, "");
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(testsupport::ReadText(dir / "photo.jpg"), "the original");
}

// A file being rewritten in place is half old, half new until its last byte: the end waits for it.
TEST(TemporaryFiles, TheEndWaitsForAFileBeingRewrittenInPlace) {
    const testsupport::ChildEnd end = testsupport::InChild([]() -> std::string {
        std::string report;
        std::atomic<bool> ended{false};
        std::thread ending;
        {
            const platform::InPlaceRewrite rewrite;
            if (!rewrite.Granted()) return "not granted";
            ending = std::thread([&] {
                platform::RemoveTemporaryFiles();
                ended = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (ended) report += "ended during the rewrite; ";
        }
        ending.join();
        if (!ended) report += "never ended; ";
        if (platform::InPlaceRewrite().Granted()) report += "a rewrite begun after the end";
        return report;
    });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.report, "");
}

}  // namespace
