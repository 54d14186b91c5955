/*
 * Turns the program's arguments into an Invocation in three passes. A hand-written scan first
 * splits off everything after "--", refuses empty values of --shrink= and --settings= and any
 * value given to a switch, and joins "--settings FILE.ini" into one argument. CLI11 then reads the
 * rest as text into Parsed and into the switch table's booleans. Finally CheckValues and the
 * LastAt comparisons turn that text into checked values, and SortInputsAndOutput decides which
 * positional arguments are inputs and which is the output. SettingChanges::ApplyTo later lays the
 * result over the engine's options.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>

#include "messages/catalogue.h"

namespace cli {
namespace {

// Accepts only a whole decimal integer that fills the text. "12" gives 12, while "12x", " 12",
// "+5" and "" fail, because from_chars stops at the first character it cannot use and the end must
// reach the text's end. "-3" parses, and the callers' range checks refuse it; a value beyond
// int64_t gives an error and fails.
bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Each byte is passed as unsigned char because tolower on a negative char, such as a byte of a
// UTF-8 name, is undefined.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Needs more than four characters, so ".ini" alone is not taken for a settings file; case is
// ignored, so "A.INI" counts.
bool EndsWithIni(const std::string& text) { return text.size() > 4 && Lower(text.substr(text.size() - 4)) == ".ini"; }

// The switches: each turns its value on, its --no- form off; the later given counts.
struct Switch {
    const char* names;  // as CLI11 takes them: "-q,--quiet"
    // Null for a switch that has no --no- form (-0, -h, --version).
    const char* negation;
    // In every table entry exactly one of flag and setting is set. A flag lands in Invocation; a
    // setting lands in SettingChanges, where an unset optional leaves the settings file's value
    // alone.
    bool Invocation::*flag;                      // or
    std::optional<bool> SettingChanges::*setting;
};
// values[] and switches in ParseArguments are indexed in step with this table, so an entry's
// position ties it to its parsed value.
constexpr Switch kSwitches[] = {
    {"--grayscale", "--no-grayscale", nullptr, &SettingChanges::grayscale},
    {"--subfolders", "--no-subfolders", nullptr, &SettingChanges::subfolders},
    {"--exif", "--no-exif", nullptr, &SettingChanges::exif},
    {"--overwrite", "--no-overwrite", &Invocation::overwrite, nullptr},
    {"-f,--force", "--no-force", &Invocation::force, nullptr},
    {"-p,--preserve-times", "--no-preserve-times", &Invocation::preserve_times, nullptr},
    {"--json", "--no-json", &Invocation::json, nullptr},
    {"--json-lines", "--no-json-lines", &Invocation::json_lines, nullptr},
    {"--skip-existing", "--no-skip-existing", &Invocation::skip_existing, nullptr},
    {"-0,--null", nullptr, &Invocation::null_separated, nullptr},
    {"-q,--quiet", "--no-quiet", &Invocation::quiet, nullptr},
    {"-h,--help", nullptr, &Invocation::help, nullptr},
    {"--version", nullptr, &Invocation::version, nullptr},
};

// Names a switch (not an option with a value, and not --shrink or --settings, whose value is
// optional), in its long form.
bool IsSwitchName(const std::string& name) {
    // Each comma-separated list is wrapped in commas so that only a whole name matches: "--json"
    // finds ",--json," but not the start of ",--json-lines,".
    for (const Switch& entry : kSwitches) {
        for (const char* names : {entry.names, entry.negation}) {
            if (names && (std::string(",") + names + ",").find("," + name + ",") != std::string::npos) return true;
        }
    }
    // These --no- forms are not in the table because their positive forms take values;
    // ParseArguments registers them as plain flags and settles them by position.
    return name == "--no-lowest-quality" || name == "--no-shrink" || name == "--no-total-size";
}

// Where the last of these options stands among the arguments (-1 for none), "--name=value" included.
std::ptrdiff_t LastAt(const std::vector<std::string>& arguments, std::initializer_list<const char*> names) {
    // Keeps the index of the last match, so comparing two calls tells which of an option and its
    // negation came later. For "--shrink=80 --no-shrink", --shrink is at 0 and --no-shrink at 1,
    // so shrinking ends off.
    std::ptrdiff_t last = -1;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(arguments.size()); ++i) {
        const std::string& argument = arguments[static_cast<size_t>(i)];
        for (const char* name : names) {
            if (argument == name || argument.rfind(std::string(name) + "=", 0) == 0) last = i;
        }
    }
    return last;
}

// The options as CLI11 reads them; values are taken as text and checked here, in our own words.
struct Parsed {
    // What CLI11 bound to "inputs"; ParseArguments appends the unrecognised extras and the
    // arguments after "--".
    std::vector<std::string> positional;
    // Raw text of each value option, empty when it was not given; app.count, not emptiness, tells
    // given from absent. shrink_quality and settings hold the sentinel when their option came
    // without "=".
    std::string output, size, total_size, mode, lowest_quality, jobs, shrink_quality, settings, files_from, shard;
};

// "K/N" with 1 <= K <= N.
std::optional<ShardChoice> ParseShard(const std::string& text) {
    // Only the first slash splits, so "1/2/3" leaves "2/3" as the count text, which ParseNumber
    // refuses.
    const size_t slash = text.find('/');
    int64_t index = 0, count = 0;
    if (slash == std::string::npos || !ParseNumber(text.substr(0, slash), index) ||
        !ParseNumber(text.substr(slash + 1), count)) {
        return std::nullopt;
    }
    // "2/3" gives index 2 of count 3; "0/3", "4/3", "1/0" and "-1/2" all fail here. The count is
    // kept within int32_t although it is stored unsigned.
    if (count < 1 || count > std::numeric_limits<int32_t>::max() || index < 1 || index > count) return std::nullopt;
    return ShardChoice{static_cast<uint32_t>(index), static_cast<uint32_t>(count)};
}

// Checks each given value in a fixed order and returns the message of the first that fails, or
// empty. Fields set before a failure stay set, but the caller then discards the whole invocation.
std::string CheckValues(const Parsed& parsed, const CLI::App& app, Invocation& invocation) {
    SettingChanges& settings = invocation.settings;
    if (app.count("--size") > 0) {
        // ParseSize gives none for text it refuses, and the message quotes that text back.
        settings.size = ParseSize(parsed.size);
        if (!settings.size) {
            return messages::Fill(
                messages::Tr("Cli",
                             "--size には 300KB, 1.5MB, 300k のような 4GB 以下の正のサイズを指定してください: %1"),
                {parsed.size});
        }
    }
    if (app.count("--total-size") > 0) {
        settings.total_size = ParseSize(parsed.total_size);
        if (!settings.total_size) {
            return messages::Fill(
                messages::Tr("Cli",
                             "--total-size には 25MB, 300KB, 1.5MB のような 4GB 以下の正のサイズを指定してください: %1"),
                {parsed.total_size});
        }
        // A budget always turns TotalSizeTarget on, even over a settings file that had it off; a
        // later --no-total-size undoes both fields.
        settings.total_size_target = true;
    }
    if (app.count("--output") > 0) {
        // "--output=" with nothing after it is refused here, because SortInputsAndOutput treats an
        // empty output as none given.
        if (parsed.output.empty()) return messages::Tr("Cli", "--output には出力先を指定してください");
        invocation.output = parsed.output;
    }
    if (app.count("--jobs") > 0) {
        int64_t jobs = 0;
        // 0 is refused although it is Invocation's default meaning all cores: only 1 to 256 can be
        // asked for.
        if (!ParseNumber(parsed.jobs, jobs) || jobs < 1 || jobs > 256) {
            return messages::Tr("Cli", "--jobs には 1～256 の整数を指定してください");
        }
        invocation.jobs = static_cast<int>(jobs);
    }
    if (app.count("--mode") > 0) {
        const auto& modes = engine::kCompModeNames;
        // Matching is exact and case-sensitive, and the name's index becomes the CompMode value,
        // so kCompModeNames must stay in the engine's enum order.
        const auto found = std::find(modes.begin(), modes.end(), parsed.mode);
        if (found == modes.end()) {
            return messages::Tr(
                "Cli",
                "--mode には standard, progressive, optimized, optimized-progressive のいずれかを指定してください");
        }
        settings.mode = static_cast<int32_t>(found - modes.begin());
    }
    if (app.count("--lowest-quality") > 0) {
        int64_t quality = -1;
        // The floor may be 0 to 100 inclusive, and giving it also turns the floor on.
        if (!ParseNumber(parsed.lowest_quality, quality) || quality < 0 || quality > 100) {
            return messages::Tr("Cli", "--lowest-quality には 0～100 の整数を指定してください");
        }
        settings.lowest_quality_enabled = true;
        settings.lowest_quality = static_cast<int32_t>(quality);
    }
    if (app.count("--shrink") > 0) {
        settings.shrink = true;
        // "--shrink" alone keeps the settings' quality.
        if (parsed.shrink_quality != "\x01") {
            int64_t quality = 0;
            // The shrink quality must be 1 to 100, unlike the lowest quality, which allows 0.
            if (!ParseNumber(parsed.shrink_quality, quality) || quality < 1 || quality > 100) {
                return messages::Tr("Cli", "--shrink には 1～100 の品質を指定してください (--shrink=75)");
            }
            settings.shrink_quality = static_cast<int32_t>(quality);
        }
    }
    if (app.count("--files-from") > 0) {
        if (parsed.files_from.empty()) {
            return messages::Tr("Cli", "--files-from には入力の一覧のファイルを指定してください (標準入力なら -)");
        }
        invocation.files_from = parsed.files_from;
    }
    // Checked only after --files-from has been read, so the order of the two on the line does not
    // matter.
    if (invocation.null_separated && !invocation.files_from) {
        return messages::Tr("Cli", "-0 は --files-from と一緒に指定してください");
    }
    if (app.count("--shard") > 0) {
        invocation.shard = ParseShard(parsed.shard);
        if (!invocation.shard) {
            return messages::Fill(
                messages::Tr("Cli", "--shard には 1/4 のように K/N を指定してください (1 ≦ K ≦ N): %1"),
                {parsed.shard});
        }
    }
    // Both values are already the last given, so "--json --no-json --json-lines" passes.
    if (invocation.json && invocation.json_lines) {
        return messages::Tr("Cli", "--json と --json-lines は同時に指定できません");
    }
    // The sentinel means --settings without a file and becomes the empty string, which main reads
    // as the desktop program's settings file.
    if (app.count("--settings") > 0) invocation.settings_file = parsed.settings == "\x01" ? "" : parsed.settings;
    return {};
}

// Which arguments are inputs and which the output; the reason when that cannot be told.
std::string SortInputsAndOutput(const std::vector<std::string>& positional, bool output_given, Invocation& invocation) {
    // With --files-from, having no positional argument is fine, since the names come from the
    // list.
    if (positional.empty() && !invocation.files_from) return messages::Tr("Cli", "入力が指定されていません");
    // An empty argument (an unset shell variable) names no file.
    for (const std::string& argument : positional) {
        if (argument.empty()) return messages::Tr("Cli", "空の引数はファイル名になりません");
    }
    if (invocation.overwrite) {
        // Overwriting has no output; one given anyway would be silently ignored otherwise.
        if (output_given) return messages::Tr("Cli", "--overwrite と出力先は同時に指定できません");
        invocation.inputs = positional;
    } else if (output_given) {
        // With -o, every positional argument is an input, even when there are exactly two.
        invocation.inputs = positional;
    } else if (invocation.files_from) {
        // How many names a list holds is not known here: its outputs always go into a folder.
        return messages::Tr("Cli",
                            "--files-from のときは -o で出力先のフォルダを指定するか --overwrite を指定してください");
    } else if (positional.size() == 2) {
        // For "a.jpg b.jpg" with neither -o nor --overwrite, a.jpg is the only input and b.jpg the
        // output, marked as positional.
        invocation.inputs = {positional[0]};
        invocation.output = positional[1];
        invocation.output_positional = true;
    } else if (positional.size() == 1) {
        // A single argument with nowhere to write is refused rather than overwritten without being
        // asked.
        return messages::Tr("Cli", "出力先を指定するか --overwrite を指定してください");
    } else {
        return messages::Tr("Cli", "入力が複数のときは -o で出力先のフォルダを指定してください");
    }
    return {};
}

}  // namespace

const char* const kVersion = "tessavo-cli 2.32\n";

// The whole text goes through the catalogue as one message, so a translation replaces it in one
// piece. Its option list is kept in step with kSwitches and with the options ParseArguments adds
// only by hand.
std::string Usage() {
    return messages::Tr(
        "CliUsage",
        "使い方: tessavo-cli [オプション] 入力... -o 出力\n"
        "        tessavo-cli [オプション] 入力 出力\n"
        "        tessavo-cli [オプション] --overwrite 入力...\n"
        "        tessavo-cli [オプション] --files-from 一覧 -o 出力\n"
        "\n"
        "入力はJpegファイル、フォルダ、またはSusieプラグインで読める画像ファイルです (いくつでも)。\n"
        "出力はファイルまたはフォルダです。入力が複数のときはフォルダで、なければ作られます。\n"
        "入力に - を指定すると標準入力のJpegを、出力に - を指定すると標準出力に書きます (画像1つ)。\n"
        "設定は新しい設定ファイルの既定値にオプションを重ねたもので、どのマシンでも同じ結果になります。\n"
        "--settings を指定したときだけ設定ファイルを読み、その上にオプションを重ねます。\n"
        "\n"
        "  -s, --size SIZE        目的サイズ: 300KB, 300k, 1.5MB, 2m, 4GB, 300000B など\n"
        "                         (KB は 1024 バイト、単位を省くと KB、300000B は 300 000 バイト、\n"
        "                         上限は 4GB)\n"
        "  --total-size SIZE      すべての出力の合計サイズの上限 (書き方は --size と同じ)。全画像を\n"
        "                         同じ品質で書き、合計がこれより小さくなる最も高い品質を探します。\n"
        "                         --size も指定すると各ファイルはそのサイズも超えません。\n"
        "                         どの品質でも収まらなければ何も書かずに終了コード 1 で終わります\n"
        "                         (--shrink があれば全画像を同じ比率で縮小します)\n"
        "  -o, --output PATH      出力先のファイルまたはフォルダ\n"
        "  --mode MODE            standard | progressive | optimized | optimized-progressive\n"
        "  --grayscale            出力画像をグレースケール化する\n"
        "  --lowest-quality N     品質の下限値 (0～100)\n"
        "  --shrink[=Q]           どの品質でも目的サイズに収まらない画像は縮小する (Q: 縮小時の品質 1～100)\n"
        "  --subfolders           フォルダ指定時はサブフォルダも検索対象とする\n"
        "  --exif                 Exif情報がある場合は保持する\n"
        "  --settings[=FILE]      設定ファイルを読む (FILE を省くとデスクトップ版の Tessavo.ini;\n"
        "                         --settings FILE.ini とも書けます)\n"
        "  --overwrite            元のファイルあるいはフォルダに上書きする (更新日時は保たれます)\n"
        "  -f, --force            出力先に既にあるファイルを置き換える\n"
        "  -p, --preserve-times   出力ファイルの更新日時を入力ファイルと同じにする\n"
        "  -j, --jobs N           同時に処理する画像の数 (既定: CPUのコア数)\n"
        "  --files-from FILE      入力の一覧を読む (1行に1つ、FILE が - なら標準入力から)\n"
        "  -0, --null             --files-from の一覧はNUL文字区切り (find -print0 の出力)\n"
        "  --shard K/N            入力をN個に分けたうちのK番目 (1～N) だけを処理する\n"
        "                         (N台のマシンで同じ一覧を分け合うとき; 分け方はどのマシンでも同じ)\n"
        "  --skip-existing        出力先に目的サイズ以下のJpegファイルが既にあればそのまま残し、\n"
        "                         処理済みとする (中断した処理の再開)\n"
        "  --json                 結果の一覧をJSONで標準出力に書く\n"
        "  --json-lines           画像ごとの結果をJSONで1行ずつ、終わるたびに標準出力に書く\n"
        "  -q, --quiet            進行状況と結果の一覧を表示しない\n"
        "  --version              版を表示する\n"
        "  --no-grayscale, --no-lowest-quality, --no-shrink, --no-total-size, --no-subfolders,\n"
        "  --no-exif, --no-overwrite, --no-force, --no-preserve-times, --no-json, --no-json-lines,\n"
        "  --no-skip-existing, --no-quiet\n"
        "                         それぞれのオプションを取り消す (後に書いたものが有効)\n"
        "  -h, --help             この説明を表示する\n"
        "\n"
        "既に目的サイズ以下の入力は、出力先がほかのファイルやフォルダならそのまま複写されます\n"
        "(--exif がなければExifとXMPは除かれます)。出力先に既にあるファイルは -f がなければ置き換えません\n"
        "(--skip-existing でも、目的サイズを超えるファイルを置き換えるには -f が要ります)。\n"
        "\n"
        "終了コード: 0 すべての入力が目的サイズ以下になった, 1 そうならなかった入力がある,\n"
        "            2 使い方の誤り\n");
}

std::string SeeHelp() { return messages::Tr("CliUsage", "詳しくは tessavo-cli --help を見てください"); }

// Nonzero only when both --total-size and --size were given. ApplyTo then puts the budget in
// MaxSize, so the per-file size travels separately; a --size given alone is MaxSize itself and
// gives 0 here.
uint64_t SettingChanges::PerFileBytes() const {
    return total_size && size ? engine::TargetBytes(size->max_size, size->unit) : 0;
}

void SettingChanges::ApplyTo(engine::OptionSettings& option) const {
    // Beside a budget, --size is each output's own target, which the run is given apart.
    if (const std::optional<TargetSize>& target = total_size ? total_size : size) {
        option.MaxSize = target->max_size;
        option.MaxSizeUnit = static_cast<engine::MaxSizeUnitIndex>(target->unit);
    }
    // Each field is written only when the command line named it, so a settings file's value
    // survives any option left out.
    if (total_size_target) option.TotalSizeTarget = *total_size_target;
    if (mode) option.CompMode = static_cast<engine::CompModeIndex>(*mode);
    if (grayscale) option.GrayScale = *grayscale;
    if (subfolders) option.SearchSubFolder = *subfolders;
    if (exif) option.SaveExif = *exif;
    if (lowest_quality_enabled) option.EnableLowestQuality = *lowest_quality_enabled;
    if (lowest_quality) option.LowestQuality = *lowest_quality;
    if (shrink) option.ShrinkToFit = *shrink;
    if (shrink_quality) option.ShrinkQuality = *shrink_quality;
}

ParseResult ParseArguments(const std::vector<std::string>& arguments) {
    // Ours before CLI11's: a switch never takes a value (--grayscale=0 would otherwise be read as
    // off, or ignored), and "--settings FILE.ini" names its file.
    // What follows "--" are inputs and outputs, whatever they look like.
    std::vector<std::string> given, after_options;
    // The pre-scan works on the arguments in their given order; its result, given, is also what
    // LastAt searches later.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // Arguments after "--" skip both this scan and CLI11, so a "-x" there is taken as a
            // file name.
            after_options.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        // An empty value after "=" is refused outright, with the same message as a bad quality.
        if (argument == "--shrink=") {
            return {std::nullopt, messages::Tr("Cli", "--shrink には 1～100 の品質を指定してください (--shrink=75)")};
        }
        if (argument == "--settings=") {
            return {std::nullopt, messages::Tr("Cli", "--settings= には設定ファイルを指定してください")};
        }
        const size_t equals = argument.find('=');
        // Only long forms written with "=" are checked: "--grayscale=0" is refused, while short
        // forms are not examined here.
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos && IsSwitchName(argument.substr(0, equals))) {
            return {std::nullopt,
                    messages::Fill(messages::Tr("Cli", "%1 は値をとりません"), {argument.substr(0, equals)})};
        }
        // The next argument is joined only when it ends in .ini. "--settings my.ini a.jpg b.jpg"
        // becomes "--settings=my.ini", while in "--settings a.jpg b.jpg" a.jpg stays an input.
        if (argument == "--settings" && i + 1 < arguments.size() && EndsWithIni(arguments[i + 1])) {
            given.push_back("--settings=" + arguments[++i]);
            continue;
        }
        given.push_back(argument);
    }

    CLI::App app;
    app.set_help_flag();  // ours, with our text
    // Unknown arguments are kept in remaining() instead of failing the parse, so they can be
    // sorted below into unknown options and inputs.
    app.allow_extras();
    Parsed parsed;
    Invocation invocation;
    // values[i] receives switch i's final value. The "!" before the negation's name makes that
    // form set false, and TakeLast keeps whichever came last.
    bool values[std::size(kSwitches)] = {};
    std::vector<CLI::Option*> switches;
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        const Switch& entry = kSwitches[i];
        const std::string names = entry.negation ? std::string(entry.names) + ",!" + entry.negation : entry.names;
        switches.push_back(app.add_flag(names, values[i])->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    }
    app.add_option("-s,--size", parsed.size);
    app.add_option("--total-size", parsed.total_size);
    app.add_flag("--no-total-size");
    app.add_option("-o,--output", parsed.output);
    app.add_option("-j,--jobs", parsed.jobs);
    app.add_option("--mode", parsed.mode);
    app.add_option("--lowest-quality", parsed.lowest_quality);
    app.add_option("--files-from", parsed.files_from);
    app.add_option("--shard", parsed.shard);
    app.add_flag("--no-lowest-quality");
    // Values only with "=": a following argument is an input. "\x01" stands for none given.
    app.add_flag("--shrink{\x01}", parsed.shrink_quality)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--no-shrink");
    app.add_flag("--settings{\x01}", parsed.settings)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Positional arguments CLI11 can bind; any it leaves over arrive through remaining().
    app.add_option("inputs", parsed.positional);

    // CLI11 takes its arguments last first.
    std::vector<std::string> reversed(given.rbegin(), given.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        const std::string what = error.what();
        return {std::nullopt,
                messages::Fill(messages::Tr("Cli", "%1 には値を指定してください"), {what.substr(0, what.find(':'))})};
    } catch (const CLI::ParseError& error) {
        return {std::nullopt,
                messages::Fill(messages::Tr("Cli", "コマンドラインを解釈できません: %1"), {error.what()})};
    }
    // A leftover longer than one character that starts with "-" is an unknown option. A lone "-"
    // passes as an input or output that stands for a standard stream.
    for (const std::string& extra : app.remaining()) {
        if (extra.size() > 1 && extra[0] == '-') {
            return {std::nullopt, messages::Fill(messages::Tr("Cli", "不明なオプションです: %1"), {extra})};
        }
        parsed.positional.push_back(extra);
    }
    // Names after "--" go last, after every other positional argument.
    parsed.positional.insert(parsed.positional.end(), after_options.begin(), after_options.end());
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        // Invocation flags take the switch value whether or not it was given, false by default.
        // Setting changes are recorded only when given, so an untouched setting keeps its file
        // value.
        if (kSwitches[i].flag) invocation.*kSwitches[i].flag = values[i];
        if (kSwitches[i].setting && switches[i]->count() > 0) invocation.settings.*kSwitches[i].setting = values[i];
    }
    if (std::string error = CheckValues(parsed, app, invocation); !error.empty()) return {std::nullopt, error};
    // An option and its --no- form: the later counts.
    if (LastAt(given, {"--no-lowest-quality"}) > LastAt(given, {"--lowest-quality"})) {
        invocation.settings.lowest_quality_enabled = false;
    }
    if (LastAt(given, {"--no-shrink"}) > LastAt(given, {"--shrink"})) invocation.settings.shrink = false;
    // Clearing both makes ApplyTo fall back to --size for MaxSize and write TotalSizeTarget as
    // false, which also turns off a settings file's budget.
    if (LastAt(given, {"--no-total-size"}) > LastAt(given, {"--total-size"})) {
        invocation.settings.total_size.reset();
        invocation.settings.total_size_target = false;
    }
    // --help and --version need no inputs, so they return before the input checks.
    if (invocation.help || invocation.version) return {invocation, {}};
    if (std::string refusal = SortInputsAndOutput(parsed.positional, !invocation.output.empty(), invocation);
        !refusal.empty()) {
        return {std::nullopt, refusal};
    }
    return {invocation, {}};
}

}  // namespace cli
