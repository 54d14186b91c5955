// What a person reads of each report, byte for byte, with the box's title and icon.

#include "messages/wording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "messages/sizes.h"

namespace {

using engine::Reason;
using engine::Report;

// Starts from the defaults engine::ReportOf gives the reason, then overwrites path and
// destination, so each test decides both file names itself.
Report With(Reason reason, const std::string& path = {}, const std::string& destination = {}) {
    Report report = engine::ReportOf(reason);
    report.path = path;
    report.destination = destination;
    return report;
}

// Each unit is 1024 times the one before, and the value is cut to whole units here. 1023 stays in
// bytes, 1024 becomes 1 KB, 1048575 (1023.999 KB) shows as 1023 KB, and 5 GB plus one byte still
// shows as 5 GB.
TEST(Wording, SizesUseTheLargestUnitReached) {
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {{0, "0 Byte"},           {1023, "1023 Byte"},       {1024, "1 KB"},
                 {1048575, "1023 KB"},     {1048576, "1 MB"},        {1073741824, "1 GB"},
                 {5 * 1073741824ull + 1, "5 GB"}};
    for (const auto& c : cases) EXPECT_EQ(messages::FormatByteCount(c.size), c.text);
}

// FormatInUnit takes a unit index: 0 for Byte, 1 for KB, 2 for MB. The cases pin how digits are
// cut. 1535 bytes is 1.499 KB and shows as 1.49, not 1.5. 1536 shows as 1.5 with no trailing zero.
// 3 MB plus one byte keeps digits up to the first nonzero one, 3.0000009. An index past the table,
// such as 9, prints plain bytes.
TEST(Wording, SizesInAUnitAreCutNeverRounded) {
    const struct {
        uint64_t bytes;
        int32_t unit;
        const char* text;
    } cases[] = {{0, 1, "0 KB"},        {1536, 1, "1.5 KB"},          {1535, 1, "1.49 KB"},
                 {1048575, 2, "0.99 MB"}, {3 * 1048576 + 1, 2, "3.0000009 MB"}, {7, 0, "7 Byte"},
                 {5, 9, "5 Byte"}};
    for (const auto& c : cases) EXPECT_EQ(messages::FormatInUnit(c.bytes, c.unit), c.text) << c.bytes;
}

// The file's size in the target's unit, with the digits it takes to be true (never "0 MB").
TEST(Wording, AlreadySmallShowsBothSizesInTheTargetsUnit) {
    const std::string path = "/photos/a.jpg";
    // A size below one target unit keeps digits until one is nonzero. 1023 bytes is 0.000975 MB,
    // shown as 0.0009. In GB it is 0.00000095, shown as 0.0000009. 744448 bytes is 0.70996 MB, cut
    // to 0.70 and printed 0.7. A 5000-byte limit in KB is 4.88, and 2048 bytes is an even 2 KB.
    const struct {
        uint64_t size;
        uint64_t limit;
        engine::MaxSizeUnitIndex unit;
        const char* shown_size;
        const char* shown_limit;
    } cases[] = {{1023, 1023, engine::kUnitByte, "1023 Byte", "1023 Byte"},
                 {1023, 1024, engine::kUnitKB, "0.99 KB", "1 KB"},
                 {744448, 1ull << 20, engine::kUnitMB, "0.7 MB", "1 MB"},
                 {1023, 3ull << 20, engine::kUnitMB, "0.0009 MB", "3 MB"},
                 {1023, 5ull << 30, engine::kUnitGB, "0.0000009 GB", "5 GB"},
                 {2048, 5000, engine::kUnitKB, "2 KB", "4.88 KB"}};
    // The expected text is the fixed heading, a blank line, then tab-separated labels for path,
    // size and limit, with both sizes in the report's unit.
    for (const auto& c : cases) {
        Report report = With(Reason::already_small, path);
        report.bytes = c.size;
        report.limit_bytes = c.limit;
        report.unit = c.unit;
        EXPECT_EQ(messages::Text(report), std::string("指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: ") +
                                              path + "\n画像ファイルサイズ\t: " + c.shown_size + "\n上限サイズ\t: " +
                                              c.shown_limit);
    }
}

// Each report gets only the fields its wording reads. Unreachable uses bytes and limit (5000 bytes
// in KB is 4.88). Write_failed and inaccessible use an errno shown through strerror in
// parentheses. Same_name and the plug-in reports use other_path, crashed and interval use number,
// and too_large uses width and height.
TEST(Wording, TextsTitlesAndIcons) {
    Report unreachable = With(Reason::unreachable, "a.jpg");
    unreachable.bytes = 5000;
    unreachable.limit_bytes = 4096;
    unreachable.unit = engine::kUnitKB;
    Report written = With(Reason::write_failed, "a.jpg", "/out/a.jpg");
    written.error = ENOSPC;
    Report codec = With(Reason::codec_error);
    codec.detail = "Bogus marker length";
    Report same_name = With(Reason::same_name, "b/x.jpg", "out/x.jpg");
    same_name.other_path = "a/x.jpg";
    Report crashed = With(Reason::plugin_crashed, "p.png");
    crashed.other_path = "/lib/ifpng.spi";
    crashed.number = 11;
    Report interval = With(Reason::interval_out_of_range);
    interval.number = 100;
    Report too_large = With(Reason::too_large, "big.png");
    too_large.width = 20000;
    too_large.height = 10000;
    // strerror's words depend on the C library, so the expected text is built at run time rather
    // than written out.
    const std::string no_space = std::strerror(ENOSPC);
    Report loop = With(Reason::inaccessible, "l.jpg");
    loop.error = ELOOP;
    Report no_memory = With(Reason::plugin_no_memory, "p.png");
    no_memory.other_path = "/lib/ifpng.spi";
    const struct {
        Report report;
        std::string text;
        platform::MessageIcon icon;
    } cases[] = {
        {unreachable,
         "最大圧縮率でも目的サイズ以下にできません\n画像を縮小するかパラメータを変更してください\n\n最大圧縮時のサイズ\t: 4.88 KB\n"
         "上限サイズ\t: 4 KB",
         platform::MessageIcon::Warning},
        {written, "Jpegファイルの作成に失敗しました\n/out/a.jpg\n(" + no_space + ")", platform::MessageIcon::Error},
        {same_name, "同じ名前のファイルが既にあるため処理をスキップします\nb/x.jpg\n出力先\t: out/x.jpg\n書き込み済みの入力\t: a/x.jpg",
         platform::MessageIcon::Warning},
        {With(Reason::missing, "m.jpg"), "指定されたファイルが見つかりません\nm.jpg", platform::MessageIcon::Error},
        {With(Reason::unsupported, "n.txt"), "対応していないフォーマットです\nn.txt", platform::MessageIcon::Error},
        {loop, "指定されたファイルを開けません\nl.jpg\n(" + std::string(std::strerror(ELOOP)) + ")",
         platform::MessageIcon::Error},
        {no_memory, "メモリ不足のためSusieプラグインが画像を読み込めません\nプラグイン\t: /lib/ifpng.spi\n画像\t: p.png",
         platform::MessageIcon::Error},
        {With(Reason::profile_incomplete, "c.jpg"),
         "カラープロファイルの一部が欠けているため、プロファイルなしで書き込みます\nc.jpg", platform::MessageIcon::Warning},
        {With(Reason::no_source), "ファイルサイズを調整する画像が指定されていません", platform::MessageIcon::Warning},
        {With(Reason::target_too_large), "処理可能な上限ファイルサイズは4GBです", platform::MessageIcon::Warning},
        {crashed, "Susieプラグインが異常終了しました (シグナル 11)\nプラグイン\t: /lib/ifpng.spi\n画像\t: p.png",
         platform::MessageIcon::Error},
        {interval, "Interval の設定可能範囲は1～99です (現在の設定値 : 100)\n\niniファイルを編集し直して下さい. 終了します.",
         platform::MessageIcon::Error},
        {too_large, "画像が大きすぎるため処理できません (20000 x 10000)\nbig.png", platform::MessageIcon::Error},
        {With(Reason::no_clipboard_picture), "クリップボードに画像データがありません", platform::MessageIcon::Information},
        {With(Reason::no_work_memory), "メモリ不足のためバッファを確保できません\n処理を中止します", platform::MessageIcon::Error},
        {With(Reason::no_exif_memory), "メモリ不足のためExif保存用バッファの確保に失敗しました", platform::MessageIcon::Error},
    };
    // Every box in the table has the title "Tessavo"; only the text and icon vary by reason, and
    // the reason's name labels any failure.
    for (const auto& c : cases) {
        const platform::Message box = messages::Box(c.report);
        EXPECT_EQ(box.text, c.text) << engine::ReasonName(c.report.reason);
        EXPECT_EQ(box.title, "Tessavo");
        EXPECT_EQ(box.style.icon, c.icon) << engine::ReasonName(c.report.reason);
    }
    // libjpeg's own words, in a box of their own above everything.
    const platform::Message core = messages::Box(codec);
    // A codec_error box shows the report's detail unchanged, under its own title and with the
    // topmost style set.
    EXPECT_EQ(core.text, "Bogus marker length");
    EXPECT_EQ(core.title, "Tessavo Core Error");
    EXPECT_TRUE(core.style.topmost);
}

// The reasons' names are what scripts read: each is the identifier itself, and none repeats.
TEST(Wording, EveryReasonHasItsOwnStableNameAndSomeWords) {
    std::set<std::string> names;
    // Walks integer values from 0 through settings_utf16 by cast. It reaches every reason only if
    // the enumerators run without gaps and settings_utf16 is the last.
    for (int value = 0; value <= static_cast<int>(Reason::settings_utf16); ++value) {
        const auto reason = static_cast<Reason>(value);
        const std::string name(engine::ReasonName(reason));
        // insert returns false in .second when the name is already in the set, which marks a
        // repeated name.
        EXPECT_TRUE(names.insert(name).second) << name;
        // codec_error is exempt because its words come from the report's detail, as
        // TextsTitlesAndIcons shows. none and fits are exempt as well.
        if (reason != Reason::none && reason != Reason::fits && reason != Reason::codec_error) {
            EXPECT_FALSE(messages::Text(engine::ReportOf(reason)).empty()) << name;
        }
    }
    // Spot checks that a name is the enumerator's identifier exactly.
    EXPECT_EQ(engine::ReasonName(Reason::unreachable), "unreachable");
    EXPECT_EQ(engine::ReasonName(Reason::same_name), "same_name");
}

// A few reports tell how to ask for something else: with a control, or with an option.
TEST(Wording, TheCommandLineIsToldItsOptions) {
    const Report clash = With(Reason::output_is_input, "k.jpg", "./k.jpg");
    // Reader::command_line gives wording that names the option instead of the dialog's choice. Its
    // labels use ": " with no tab and no blank line before them.
    EXPECT_EQ(messages::Text(clash, messages::Reader::command_line),
              "出力先が入力のファイルと同じになります (元のファイルに上書きするには --overwrite を指定してください)\n出力先: "
              "./k.jpg\n入力: k.jpg");
    // With no reader given, Text uses the desktop wording, which points to the 「上書きする」 choice.
    EXPECT_EQ(messages::Text(clash),
              "出力先が入力のファイルと同じになるため処理できません\n元のファイルに上書きする場合は「上書きする」を選んでください\n\n"
              "出力先\t: ./k.jpg\n入力\t: k.jpg");
    // For existing_output only the mention of --force is checked, not the whole text.
    EXPECT_NE(messages::Text(With(Reason::existing_output, "a.jpg", "o/a.jpg"), messages::Reader::command_line).find("--force"),
              std::string::npos);
}

}  // namespace
