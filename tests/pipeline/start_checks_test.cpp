/*
 * Checks two start-up rules: which path names count as JPEG by their last four characters, and
 * which refusal message, if any, a run's settings get, with the earliest failing rule winning.
 */
#include "pipeline/start_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(StartChecks, JpegNamesByTheirLastFourCharacters) {
    const struct {
        const char* path;
        bool jpeg;
    } cases[] = {{"photo.jpeg", true}, {"photo.JPEG", true}, {"photo.JPE", true}, {"a.jpg", true},
                 {"/scans/myjpeg", true}, {"photo.Jpg", false}, {"photo.JPEg", false}, {"photo.jfif", false},
                 {"jpg", false}, {".jpg", true}, {"", false}};
    // Only exact four-character endings pass, so ".JPE" and "jpeg" match while ".Jpg" and "JPEg"
    // do not, and a three-character name such as "jpg" fails.
    for (const auto& c : cases) EXPECT_EQ(pipeline::IsJpegName(c.path), c.jpeg) << c.path;
}

TEST(StartChecks, RefusalsInTheirOrder) {
    const struct {
        const char* source;
        const char* destination;
        bool overwrite;
        int32_t size, unit;
        const char* message;  // null: the run may start
    } cases[] = {
        {"", "", false, 0, 1, "ファイルサイズを調整する画像が指定されていません"},
        {"a.jpg", "", false, 0, 1, "ファイルサイズ調整後の出力先が指定されていません"},
        {"a.jpg", "", true, 0, 1, "目的サイズが指定されていません"},
        {"a.jpg", "b.jpg", false, -1, 1, "目的サイズが指定されていません"},
        {"a.jpg", "b.jpg", false, 5, 3, "処理可能な上限ファイルサイズは4GBです"},
        {"a.jpg", "b.jpg", false, 4, 3, nullptr},
        {"a.jpg", "b.jpg", false, 5000, 2, nullptr},
        {"a.jpg", "", true, 100, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Each case fixes one more rule than the one before. Overwrite lifts the need for a
        // destination, and a size of 0 or -1 is refused. With unit 3, a size of 4 passes while 5
        // gets the cap message.
        const auto message = pipeline::StartCheckMessage(c.source, c.destination, c.overwrite, c.size, c.unit);
        if (c.message) {
            EXPECT_EQ(message.value_or("(none)"), c.message);
        } else {
            EXPECT_FALSE(message.has_value()) << *message;
        }
    }
}

}  // namespace
