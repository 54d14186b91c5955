#include "messages/wording.h"

#include <cstring>

#include "messages/sizes.h"
#include "pipeline/image_job.h"

namespace messages {
namespace {

using engine::Reason;
using engine::Report;

// The system's own words for a failed call, on a line of their own.
std::string Cause(int error) { return error != 0 ? std::string("\n(") + std::strerror(error) + ")" : std::string(); }

// How close a search came: the size the file would have had, beside the limit.
std::string SizeReached(const char* label, const Report& report) {
    return std::string("\n\n") + label + "\t: " + FormatInUnit(report.bytes, report.unit) + "\n上限サイズ\t: " +
           FormatInUnit(report.limit_bytes, report.unit);
}

std::string PluginFailure(const char* what, const Report& report) {
    std::string text = what;
    text += "\nプラグイン\t: " + report.other_path;
    if (!report.path.empty()) text += "\n画像\t: " + report.path;
    return text;
}

std::string TooLarge(const Report& report) {
    std::string text = "画像が大きすぎるため処理できません (" + std::to_string(report.width) + " x " +
                       std::to_string(report.height) + ")";
    if (!report.path.empty()) text += "\n" + report.path;
    return text;
}

}  // namespace

std::string Text(const Report& report, Reader reader) {
    const std::string& path = report.path;
    switch (report.reason) {
        case Reason::none:
        case Reason::fits:
            return {};
        case Reason::already_small:
            return "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " + path +
                   "\n画像ファイルサイズ\t: " + FormatInUnit(report.bytes, report.unit) + "\n上限サイズ\t: " +
                   FormatInUnit(report.limit_bytes, report.unit);
        case Reason::unreachable:
            return "最大圧縮率でも目的サイズ以下にできません\n画像を縮小するかパラメータを変更してください" +
                   SizeReached("最大圧縮時のサイズ", report);
        case Reason::at_floor:
            return "目的サイズ以上ですが品質の下限値に達したため処理を中止します" +
                   SizeReached("品質の下限値でのサイズ", report);
        case Reason::set_unreachable:
            return "すべての画像を同じ品質にしても合計サイズを目的サイズ以下にできないため、何も書き込みません\n"
                   "画像を縮小するかパラメータを変更してください\n\n品質 " + std::to_string(report.number) +
                   " での合計サイズ\t: " + FormatInUnit(report.bytes, report.unit) + "\n上限サイズ\t: " +
                   FormatInUnit(report.limit_bytes, report.unit);
        case Reason::stopped: return "処理を中止しました";
        case Reason::not_started: return "処理を中止したため処理していません";
        case Reason::missing: return "指定されたファイルが見つかりません\n" + path;
        case Reason::inaccessible: return "指定されたファイルを開けません\n" + path + Cause(report.error);
        case Reason::unreadable: return "Jpegファイルの読み込みに失敗しました\n" + path + Cause(report.error);
        case Reason::unreadable_folder: return "フォルダを読み込めないため処理できません\n" + path + Cause(report.error);
        case Reason::unsupported: return "対応していないフォーマットです\n" + path;
        case Reason::damaged: return "Jpegファイルが壊れているため処理できません\n" + path + "\n" + report.detail;
        case Reason::profile_incomplete:
            return "カラープロファイルの一部が欠けているため、プロファイルなしで書き込みます\n" + path;
        case Reason::too_large: return TooLarge(report);
        case Reason::too_many_scans: return "Jpegファイルのスキャン数が多すぎるため処理できません\n" + path;
        case Reason::input_changed: return "入力のファイルが読み込んだ後に変更されたため書き込みません\n" + path;
        case Reason::path_too_long: return "パスが長すぎるためSusieプラグインに渡せません\n" + path;
        case Reason::not_in_place:
            return reader == Reader::command_line
                       ? "--overwrite はJpegファイルとフォルダにだけ使えます; 出力を指定してください\n" + path
                       : "Jpegファイル以外は元のファイルに上書きできません\n" + path;
        case Reason::same_name: {
            std::string text = "同じ名前のファイルが既にあるため処理をスキップします\n" + path + "\n出力先\t: " +
                               report.destination;
            // Whose output is there, when it is this run's.
            if (!report.other_path.empty()) text += "\n書き込み済みの入力\t: " + report.other_path;
            return text;
        }
        case Reason::existing_output:
            return reader == Reader::command_line
                       ? "出力先に既にファイルがあるため書き込みません (置き換えるには --force を指定してください)\n" +
                             report.destination
                       : "出力先に既にファイルがあるため書き込みません\n" + report.destination;
        case Reason::kept_existing:
            return "出力先に目的サイズ以下のJpegファイルが既にあるため、そのまま残します\n" + report.destination;
        case Reason::output_appeared: return "出力先に別のファイルが作られたため書き込みません\n" + report.destination;
        case Reason::not_a_file: return "出力先が通常のファイルではないため書き込めません\n" + report.destination;
        case Reason::read_only: return "書き込みが許可されていないため上書きできません\n" + report.destination;
        case Reason::write_failed: return "Jpegファイルの作成に失敗しました\n" + report.destination + Cause(report.error);
        case Reason::exif_too_large:
            return "Exif情報を保持するためには最低 " + std::to_string(report.bytes) +
                   " Byte 以上が必要です\n\nExif情報保持の設定を無効にするか目的サイズを大きくしてください\n"
                   "処理はスキップされます";
        case Reason::no_picture_memory: return "メモリ不足のため画像バッファが確保できません";
        case Reason::no_decode_memory: return "メモリ不足のためJpeg展開用バッファを確保できません";
        case Reason::no_work_memory: return "メモリ不足のためバッファを確保できません\n処理を中止します";
        case Reason::no_exif_memory: return "メモリ不足のためExif保存用バッファの確保に失敗しました";
        case Reason::no_scratch_memory: return "メモリ不足のためバッファの確保に失敗しました";
        case Reason::exif_header: return "Jpegヘッダ情報が異常なためExif処理に失敗しました";
        case Reason::codec_error: return report.detail;
        case Reason::no_source: return "ファイルサイズを調整する画像が指定されていません";
        case Reason::no_destination: return "ファイルサイズ調整後の出力先が指定されていません";
        case Reason::no_target: return "目的サイズが指定されていません";
        case Reason::target_too_large: return "処理可能な上限ファイルサイズは4GBです";
        case Reason::invalid_output_folder: return "出力先に無効なパスが指定されています";
        case Reason::output_is_input:
            if (reader == Reader::command_line) {
                return "出力先が入力のファイルと同じになります (元のファイルに上書きするには --overwrite を指定してください)\n"
                       "出力先: " + report.destination + "\n入力: " + path;
            }
            return "出力先が入力のファイルと同じになるため処理できません\n元のファイルに上書きする場合は「上書きする」を"
                   "選んでください\n\n出力先\t: " + report.destination + "\n入力\t: " + path;
        case Reason::unusable_setting:
            // libjpeg words what it refuses; a table has no words of libjpeg's, only no step.
            return "設定の " + report.other_path + " は使えないため処理できません\n" +
                   (report.detail.empty() ? std::string("値がすべて0です") : report.detail);
        case Reason::interval_out_of_range:
            return "Interval の設定可能範囲は1～99です (現在の設定値 : " + std::to_string(report.number) +
                   ")\n\niniファイルを編集し直して下さい. 終了します.";
        case Reason::no_clipboard_picture: return "クリップボードに画像データがありません";
        case Reason::clipboard_failed: return "クリップボードの操作に失敗しました";
        case Reason::clipboard_picture_failed: return "クリップボードの画像データの取り込みに失敗しました";
        case Reason::clipboard_depth:
            return "クリップボード上の画像は未対応の色数です\n色数16bit,24bit,32bitのみ対応しています";
        case Reason::plugin_load_failed: return "Susieプラグインを介しての画像読み込みに失敗しました";
        case Reason::platform_load_failed: return "Jpegファイルの読み込みに失敗しました\n\n" + path;
        case Reason::rows_failed: return "DIBの作成に失敗しました";
        case Reason::too_many_plugins: return "読み込めるSusieプラグインの最大数に達しました";
        case Reason::plugin_init_failed: return "Susieプラグインの初期化に失敗しました\n" + report.other_path;
        case Reason::plugin_others_may_write:
            return "他のユーザーが書き換えられるためSusieプラグインを読み込みません\n" + report.other_path;
        case Reason::plugin_folder_relative:
            return "Susieプラグインのフォルダが絶対パスではないため読み込みません\n" + report.other_path;
        case Reason::plugin_helper_not_started:
            return "Susieプラグインを実行するプログラムを起動できません\n" + report.other_path;
        case Reason::plugin_crashed:
            return PluginFailure(("Susieプラグインが異常終了しました (シグナル " + std::to_string(report.number) + ")").c_str(),
                                 report);
        case Reason::plugin_exited: {
            std::string what = "Susieプラグインが処理の途中で終了しました";
            if (report.number >= 0) what += " (終了コード " + std::to_string(report.number) + ")";
            return PluginFailure(what.c_str(), report);
        }
        case Reason::plugin_timed_out: return PluginFailure("Susieプラグインが時間内に応答しないため中止しました", report);
        case Reason::plugin_stopped: return PluginFailure("Susieプラグインの処理を中止しました", report);
        case Reason::plugin_bad_answer: return PluginFailure("Susieプラグインの応答が正しくないため中止しました", report);
        case Reason::plugin_not_started: return PluginFailure("Susieプラグインを起動できません", report);
        case Reason::plugin_no_memory: return PluginFailure("メモリ不足のためSusieプラグインが画像を読み込めません", report);
        case Reason::settings_unreadable: return "設定ファイルを読み込めないため既定の設定を使います: " + path;
        case Reason::settings_utf16:
            return reader == Reader::command_line
                       ? "設定ファイルがUTF-16で保存されているため既定の設定を使います (UTF-8で保存し直して下さい): " + path
                       : "設定ファイルがUTF-16で保存されているため既定の設定を使います\nUTF-8で保存し直して下さい. "
                         "それまで設定は保存されません\n\n" + path;
    }
    return {};
}

platform::Message Box(const Report& report, Reader reader) {
    platform::Message box{Text(report, reader), platform::kAppTitle, platform::kErrorStyle};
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
        case Reason::no_clipboard_picture:
            box.style = platform::kInformationStyle;
            break;
        default:
            break;
    }
    return box;
}

std::string ShownSource(const std::string& source) {
    return source == pipeline::kClipboardSource ? std::string(kClipboardSource) : source;
}

}  // namespace messages
