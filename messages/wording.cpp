/*
 * Turns each engine report into the sentence a person reads and into a message box with title and
 * style. Text picks a translated pattern by the report's reason and fills it from the report's
 * fields: path, destination, other_path, byte counts in the report's unit, number, detail and
 * error. The Reader argument changes the wording only where the remedy differs between the desktop
 * control and a command-line option. Box wraps Text with a title and a style chosen by reason, and
 * BoxedReports in the header routes every report through Box. All texts use the "Reasons" context
 * except ShownSource's marker.
 */
#include "messages/wording.h"

#include <cstring>

#include "messages/catalogue.h"
#include "messages/sizes.h"
#include "pipeline/image_job.h"

namespace messages {
namespace {

using engine::Reason;
using engine::Report;

// The system's own words for a failed call, on a line of their own.
std::string Cause(int error) { return error != 0 ? std::string("\n(") + std::strerror(error) + ")" : std::string(); }

// Sizes in a report are shown in the unit the report carries, so the limit and the measured size
// read alike.
std::string InUnit(const Report& report, uint64_t bytes) { return FormatInUnit(bytes, report.unit); }

// Plugin failures share one layout: the cause, then the plugin path taken from other_path, then
// the image path when the report has one.
std::string PluginFailure(const std::string& what, const Report& report) {
    // Appended, not joined with +: GCC 12 at -O3 sees a false overlap in "\n" + a string.
    std::string text = what;
    // The plugin line is always added, even when other_path is empty.
    text.append("\n").append(Fill(Tr("Reasons", "プラグイン\t: %1"), {report.other_path}));
    // A failure unrelated to a single picture carries no path, and then the image line is left
    // out.
    if (!report.path.empty()) text.append("\n").append(Fill(Tr("Reasons", "画像\t: %1"), {report.path}));
    return text;
}

// The dimensions come from width and height, and the path follows on its own line only when
// present.
std::string TooLarge(const Report& report) {
    std::string text = Fill(Tr("Reasons", "画像が大きすぎるため処理できません (%1 x %2)"),
                            {std::to_string(report.width), std::to_string(report.height)});
    if (!report.path.empty()) text += "\n" + report.path;
    return text;
}

}  // namespace

// Returns an empty string for reasons that need no message. Otherwise it returns the translated
// text with its values filled in after the lookup.
std::string Text(const Report& report, Reader reader) {
    const std::string& path = report.path;
    const std::string& destination = report.destination;
    // Only not_in_place, existing_output, output_is_input and settings_utf16 read this flag. For
    // them, the command line names an option where the desktop names a control.
    const bool command_line = reader == Reader::command_line;
    switch (report.reason) {
        // none and fits are successes, so nothing is said.
        case Reason::none:
        case Reason::fits:
            return {};
        // Both sizes go through InUnit, so a 2,500,000-byte file against a 2 MB limit reads in MB
        // with cut decimals, never rounded up past the real size.
        case Reason::already_small:
            return Fill(Tr("Reasons",
                           "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: %1\n"
                           "画像ファイルサイズ\t: %2\n上限サイズ\t: %3"),
                        {path, InUnit(report, report.bytes), InUnit(report, report.limit_bytes)});
        case Reason::unreachable:
            return Fill(Tr("Reasons",
                           "最大圧縮率でも目的サイズ以下にできません\n画像を縮小するかパラメータを変更してください\n\n"
                           "最大圧縮時のサイズ\t: %1\n上限サイズ\t: %2"),
                        {InUnit(report, report.bytes), InUnit(report, report.limit_bytes)});
        case Reason::at_floor:
            return Fill(Tr("Reasons",
                           "目的サイズ以上ですが品質の下限値に達したため処理を中止します\n\n"
                           "品質の下限値でのサイズ\t: %1\n上限サイズ\t: %2"),
                        {InUnit(report, report.bytes), InUnit(report, report.limit_bytes)});
        // number holds the common quality that was tried, shown before the total size it produced.
        case Reason::set_unreachable:
            return Fill(Tr("Reasons",
                           "すべての画像を同じ品質にしても合計サイズを目的サイズ以下にできないため、何も書き込みません\n"
                           "画像を縮小するかパラメータを変更してください\n\n品質 %1 での合計サイズ\t: %2\n上限サイズ\t: %3"),
                        {std::to_string(report.number), InUnit(report, report.bytes),
                         InUnit(report, report.limit_bytes)});
        case Reason::stopped:
            return Tr("Reasons", "処理を中止しました");
        case Reason::not_started:
            return Tr("Reasons", "処理を中止したため処理していません");
        case Reason::missing:
            return Fill(Tr("Reasons", "指定されたファイルが見つかりません\n%1"), {path});
        case Reason::inaccessible:
            // Cause adds the system's text for report.error on its own line, or nothing when error
            // is 0.
            return Fill(Tr("Reasons", "指定されたファイルを開けません\n%1"), {path}) + Cause(report.error);
        case Reason::unreadable:
            return Fill(Tr("Reasons", "Jpegファイルの読み込みに失敗しました\n%1"), {path}) + Cause(report.error);
        case Reason::unreadable_folder:
            return Fill(Tr("Reasons", "フォルダを読み込めないため処理できません\n%1"), {path}) + Cause(report.error);
        case Reason::unsupported:
            return Fill(Tr("Reasons", "対応していないフォーマットです\n%1"), {path});
        case Reason::damaged:
            // The codec's own detail follows on a new line, and is appended even when empty.
            return Fill(Tr("Reasons", "Jpegファイルが壊れているため処理できません\n%1"), {path}) + "\n" + report.detail;
        case Reason::profile_incomplete:
            return Fill(Tr("Reasons", "カラープロファイルの一部が欠けているため、プロファイルなしで書き込みます\n%1"),
                        {path});
        case Reason::too_large: return TooLarge(report);
        case Reason::too_many_scans:
            return Fill(Tr("Reasons", "Jpegファイルのスキャン数が多すぎるため処理できません\n%1"), {path});
        case Reason::input_changed:
            return Fill(Tr("Reasons", "入力のファイルが読み込んだ後に変更されたため書き込みません\n%1"), {path});
        case Reason::path_too_long:
            return Fill(Tr("Reasons", "パスが長すぎるためSusieプラグインに渡せません\n%1"), {path});
        // The command line names --overwrite. The desktop says only that non-JPEG files cannot be
        // written over.
        case Reason::not_in_place:
            return command_line
                       ? Fill(Tr("Reasons",
                                 "--overwrite はJpegファイルとフォルダにだけ使えます; 出力を指定してください\n%1"),
                              {path})
                       : Fill(Tr("Reasons", "Jpegファイル以外は元のファイルに上書きできません\n%1"), {path});
        // path is the skipped input and destination is the name already taken.
        case Reason::same_name: {
            std::string text =
                Fill(Tr("Reasons", "同じ名前のファイルが既にあるため処理をスキップします\n%1\n出力先\t: %2"),
                     {path, destination});
            // Whose output is there, when it is this run's.
            if (!report.other_path.empty()) {
                // other_path, when set, names the input whose output already holds that name.
                text.append("\n").append(Fill(Tr("Reasons", "書き込み済みの入力\t: %1"), {report.other_path}));
            }
            return text;
        }
        // Only the command-line wording names --force as the way to replace the file.
        case Reason::existing_output:
            return command_line
                       ? Fill(Tr("Reasons",
                                 "出力先に既にファイルがあるため書き込みません (置き換えるには --force "
                                 "を指定してください)\n%1"),
                              {destination})
                       : Fill(Tr("Reasons", "出力先に既にファイルがあるため書き込みません\n%1"), {destination});
        case Reason::kept_existing:
            return Fill(Tr("Reasons", "出力先に目的サイズ以下のJpegファイルが既にあるため、そのまま残します\n%1"),
                        {destination});
        case Reason::output_appeared:
            return Fill(Tr("Reasons", "出力先に別のファイルが作られたため書き込みません\n%1"), {destination});
        case Reason::not_a_file:
            return Fill(Tr("Reasons", "出力先が通常のファイルではないため書き込めません\n%1"), {destination});
        case Reason::read_only:
            return Fill(Tr("Reasons", "書き込みが許可されていないため上書きできません\n%1"), {destination});
        case Reason::write_failed:
            return Fill(Tr("Reasons", "Jpegファイルの作成に失敗しました\n%1"), {destination}) + Cause(report.error);
        case Reason::exif_too_large:
            return Fill(Tr("Reasons",
                           "Exif情報を保持するためには最低 %1 Byte 以上が必要です\n\n"
                           "Exif情報保持の設定を無効にするか目的サイズを大きくしてください\n処理はスキップされます"),
                        {std::to_string(report.bytes)});
        case Reason::no_picture_memory:
            return Tr("Reasons", "メモリ不足のため画像バッファが確保できません");
        case Reason::no_decode_memory:
            return Tr("Reasons", "メモリ不足のためJpeg展開用バッファを確保できません");
        case Reason::no_work_memory:
            return Tr("Reasons", "メモリ不足のためバッファを確保できません\n処理を中止します");
        case Reason::no_exif_memory:
            return Tr("Reasons", "メモリ不足のためExif保存用バッファの確保に失敗しました");
        case Reason::no_scratch_memory:
            return Tr("Reasons", "メモリ不足のためバッファの確保に失敗しました");
        case Reason::exif_header:
            return Tr("Reasons", "Jpegヘッダ情報が異常なためExif処理に失敗しました");
        // libjpeg's message is shown unchanged, with no translated framing.
        case Reason::codec_error: return report.detail;
        case Reason::no_source:
            return Tr("Reasons", "ファイルサイズを調整する画像が指定されていません");
        case Reason::no_destination:
            return Tr("Reasons", "ファイルサイズ調整後の出力先が指定されていません");
        case Reason::no_target:
            return Tr("Reasons", "目的サイズが指定されていません");
        case Reason::target_too_large:
            return Tr("Reasons", "処理可能な上限ファイルサイズは4GBです");
        case Reason::invalid_output_folder:
            return Tr("Reasons", "出力先に無効なパスが指定されています");
        // Both wordings list the destination first and the input second. The command line points
        // to --overwrite, the desktop to its overwrite choice.
        case Reason::output_is_input:
            if (command_line) {
                return Fill(Tr("Reasons",
                               "出力先が入力のファイルと同じになります (元のファイルに上書きするには --overwrite "
                               "を指定してください)\n"
                               "出力先: %1\n入力: %2"),
                            {destination, path});
            }
            return Fill(Tr("Reasons",
                           "出力先が入力のファイルと同じになるため処理できません\n元のファイルに上書きする場合は「上書"
                           "きする」を"
                           "選んでください\n\n出力先\t: %1\n入力\t: %2"),
                        {destination, path});
        // other_path names the setting. When detail is empty, a fixed translated phrase takes its
        // place as %2.
        case Reason::unusable_setting:
            // libjpeg words what it refuses; a table has no words of libjpeg's, only no step.
            return Fill(Tr("Reasons", "設定の %1 は使えないため処理できません\n%2"),
                        {report.other_path,
                         report.detail.empty() ? Tr("Reasons", "値がすべて0です") : report.detail});
        case Reason::interval_out_of_range:
            return Fill(Tr("Reasons",
                           "Interval の設定可能範囲は1～99です (現在の設定値 : %1)\n\niniファイルを編集し直して下さい. "
                           "終了します."),
                        {std::to_string(report.number)});
        case Reason::no_clipboard_picture:
            return Tr("Reasons", "クリップボードに画像データがありません");
        case Reason::clipboard_failed:
            return Tr("Reasons", "クリップボードの操作に失敗しました");
        case Reason::clipboard_picture_failed:
            return Tr("Reasons", "クリップボードの画像データの取り込みに失敗しました");
        case Reason::clipboard_depth:
            return Tr("Reasons", "クリップボード上の画像は未対応の色数です\n色数16bit,24bit,32bitのみ対応しています");
        case Reason::plugin_load_failed:
            return Tr("Reasons", "Susieプラグインを介しての画像読み込みに失敗しました");
        case Reason::platform_load_failed:
            return Fill(Tr("Reasons", "Jpegファイルの読み込みに失敗しました\n\n%1"), {path});
        case Reason::rows_failed:
            return Tr("Reasons", "DIBの作成に失敗しました");
        case Reason::too_many_plugins:
            return Tr("Reasons", "読み込めるSusieプラグインの最大数に達しました");
        case Reason::plugin_init_failed:
            return Fill(Tr("Reasons", "Susieプラグインの初期化に失敗しました\n%1"), {report.other_path});
        case Reason::plugin_others_may_write:
            return Fill(Tr("Reasons", "他のユーザーが書き換えられるためSusieプラグインを読み込みません\n%1"),
                        {report.other_path});
        case Reason::plugin_folder_relative:
            return Fill(Tr("Reasons", "Susieプラグインのフォルダが絶対パスではないため読み込みません\n%1"),
                        {report.other_path});
        case Reason::plugin_helper_not_started:
            return Fill(Tr("Reasons", "Susieプラグインを実行するプログラムを起動できません\n%1"), {report.other_path});
        case Reason::plugin_crashed:
            // number is the signal that ended the plugin process. PluginFailure then adds the
            // plugin and image lines.
            return PluginFailure(
                Fill(Tr("Reasons", "Susieプラグインが異常終了しました (シグナル %1)"), {std::to_string(report.number)}),
                report);
        case Reason::plugin_exited:
            // A negative number means no exit code is known, and the sentence drops the code.
            return PluginFailure(report.number >= 0
                                     ? Fill(Tr("Reasons", "Susieプラグインが処理の途中で終了しました (終了コード %1)"),
                                            {std::to_string(report.number)})
                                     : Tr("Reasons", "Susieプラグインが処理の途中で終了しました"),
                                 report);
        case Reason::plugin_timed_out:
            return PluginFailure(Tr("Reasons", "Susieプラグインが時間内に応答しないため中止しました"), report);
        case Reason::plugin_stopped:
            return PluginFailure(Tr("Reasons", "Susieプラグインの処理を中止しました"), report);
        case Reason::plugin_bad_answer:
            return PluginFailure(Tr("Reasons", "Susieプラグインの応答が正しくないため中止しました"), report);
        case Reason::plugin_not_started:
            return PluginFailure(Tr("Reasons", "Susieプラグインを起動できません"), report);
        case Reason::plugin_no_memory:
            return PluginFailure(Tr("Reasons", "メモリ不足のためSusieプラグインが画像を読み込めません"), report);
        case Reason::settings_unreadable:
            return Fill(Tr("Reasons", "設定ファイルを読み込めないため既定の設定を使います: %1"), {path});
        // Both wordings include the path. The desktop text also says settings will not be saved
        // until the file is re-saved.
        case Reason::settings_utf16:
            return command_line ? Fill(Tr("Reasons",
                                          "設定ファイルがUTF-16で保存されているため既定の設定を使います "
                                          "(UTF-8で保存し直して下さい): %1"),
                                       {path})
                                : Fill(Tr("Reasons",
                                          "設定ファイルがUTF-16で保存されているため既定の設定を使います\nUTF-"
                                          "8で保存し直して下さい. "
                                          "それまで設定は保存されません\n\n%1"),
                                       {path});
    }
    // A reason the switch does not name yields an empty text.
    return {};
}

// Starts every box as an error under the application title, then lowers the style by reason.
platform::Message Box(const Report& report, Reader reader) {
    platform::Message box{Text(report, reader), platform::kAppTitle, platform::kErrorStyle};
    // codec_error alone changes the title as well as the style, marking libjpeg's own messages.
    switch (report.reason) {
        case Reason::codec_error:
            box.title = platform::kCodecErrorTitle;
            box.style = platform::kCodecErrorStyle;
            break;
        // Inputs skipped or out of reach, refused starts and stopped runs: warnings.
        case Reason::already_small:
        case Reason::unreachable:
        case Reason::at_floor:
        case Reason::set_unreachable:
        case Reason::stopped:
        case Reason::same_name:
        case Reason::existing_output:
        case Reason::kept_existing:
        case Reason::output_appeared:
        case Reason::input_changed:
        case Reason::exif_too_large:
        case Reason::exif_header:
        case Reason::profile_incomplete:
        case Reason::no_source:
        case Reason::no_destination:
        case Reason::no_target:
        case Reason::target_too_large:
        case Reason::invalid_output_folder:
        case Reason::output_is_input:
        case Reason::unusable_setting:
        case Reason::clipboard_depth:
        case Reason::too_many_plugins:
        case Reason::settings_utf16:
            box.style = platform::kWarningStyle;
            break;
        // A clipboard with no picture is only a notice, not a warning or an error.
        case Reason::no_clipboard_picture:
            box.style = platform::kInformationStyle;
            break;
        // Every reason not listed keeps the error style and the application title set above.
        default:
            break;
    }
    return box;
}

// Only the exact clipboard marker is translated. Any real path is returned as is.
std::string ShownSource(const std::string& source) {
    return source == pipeline::kClipboardSource ? Tr("Outcomes", "クリップボード入力)") : source;
}

}  // namespace messages
