#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <limits>
#include <vector>

namespace cli {
namespace {

bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The unit index a suffix names, or none; an empty suffix keeps the settings' unit.
std::optional<int32_t> UnitOf(const std::string& suffix, int32_t current) {
    const std::string unit = Lower(suffix);
    if (unit.empty()) return current;
    if (unit == "b" || unit == "byte" || unit == "bytes") return engine::kUnitByte;
    if (unit == "k" || unit == "kb") return engine::kUnitKB;
    if (unit == "m" || unit == "mb") return engine::kUnitMB;
    if (unit == "g" || unit == "gb") return engine::kUnitGB;
    return std::nullopt;
}

}  // namespace

const char* const kVersion = "tessavo-cli 2.32\n";

const char* const kUsage =
    "使い方: tessavo-cli [オプション] 入力... -o 出力\n"
    "        tessavo-cli [オプション] 入力 出力\n"
    "        tessavo-cli [オプション] --overwrite 入力...\n"
    "\n"
    "入力はJpegファイル、フォルダ、またはSusieプラグインで読める画像ファイルです (いくつでも)。\n"
    "出力はファイルまたはフォルダです。入力が複数のときはフォルダで、なければ作られます。\n"
    "設定はカレントディレクトリの Tessavo.ini があればそこから、なければ\n"
    "${XDG_CONFIG_HOME:-~/.config}/tessavo/Tessavo.ini から読み、オプションで上書きします。\n"
    "\n"
    "  -s, --size SIZE        目的サイズ: 300KB, 300k, 1.5MB, 2m, 4GB, 120000B など\n"
    "                         (単位を省くと Tessavo.ini の単位、上限は 4GB)\n"
    "  -o, --output PATH      出力先のファイルまたはフォルダ\n"
    "  --mode MODE            standard | progressive | optimized | optimized-progressive\n"
    "  --grayscale            出力画像をグレースケール化する\n"
    "  --lowest-quality N     品質の下限値 (0～100)\n"
    "  --shrink[=Q]           どの品質でも目的サイズに収まらない画像は縮小する (Q: 縮小時の品質 1～100)\n"
    "  --subfolders           フォルダ指定時はサブフォルダも検索対象とする\n"
    "  --exif                 Exif情報がある場合は保持する\n"
    "  --overwrite            元のファイルあるいはフォルダに上書きする (更新日時は保たれます)\n"
    "  -p, --preserve-times   出力ファイルの更新日時を入力ファイルと同じにする\n"
    "  -j, --jobs N           同時に処理する画像の数 (既定: CPUのコア数)\n"
    "  --json                 結果の一覧をJSONで標準出力に書く\n"
    "  -q, --quiet            進行状況と結果の一覧を表示しない\n"
    "  --version              版を表示する\n"
    "  -h, --help             この説明を表示する\n"
    "\n"
    "既に目的サイズ以下の入力は、出力先がほかのファイルやフォルダならそのまま複写されます。\n"
    "\n"
    "終了コード: 0 すべての入力が目的サイズ以下になった, 1 そうならなかった入力がある,\n"
    "            2 使い方の誤り\n";

bool ParseSize(const std::string& text, engine::OptionSettings& option) {
    // The number: digits, at most one point with digits after it.
    size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    const std::string number = text.substr(0, end);
    const size_t point = number.find('.');
    if (number.empty() || number.find('.', point == std::string::npos ? 0 : point + 1) != std::string::npos) return false;
    const std::string whole = point == std::string::npos ? number : number.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || (point != std::string::npos && fraction.empty())) return false;
    // Enough digits for any size up to the limit, few enough that the arithmetic below fits 64 bits.
    if (whole.size() > 12 || fraction.size() > 9) return false;
    const std::optional<int32_t> unit = UnitOf(text.substr(end), option.MaxSizeUnit);
    if (!unit) return false;

    // Exactly, in bytes: whole * factor + fraction * factor / 10^digits, cut to a whole byte.
    const uint64_t factor = engine::UnitFactor(*unit);
    int64_t whole_value = 0, fraction_value = 0;
    if (!whole.empty() && !ParseNumber(whole, whole_value)) return false;
    if (!fraction.empty() && !ParseNumber(fraction, fraction_value)) return false;
    if (static_cast<uint64_t>(whole_value) > kLargestTargetBytes) return false;
    uint64_t scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    const uint64_t bytes =
        static_cast<uint64_t>(whole_value) * factor + static_cast<uint64_t>(fraction_value) * factor / scale;
    if (bytes == 0 || bytes > kLargestTargetBytes) return false;
    // Said in the unit given, or else in the largest smaller one, or else the smallest larger one,
    // that holds it as a whole number the settings can keep.
    std::vector<int32_t> units;
    for (int32_t u = *unit; u >= engine::kUnitByte; --u) units.push_back(u);
    for (int32_t u = *unit + 1; u <= engine::kUnitGB; ++u) units.push_back(u);
    for (int32_t chosen : units) {
        const uint64_t factor_chosen = engine::UnitFactor(chosen);
        if (bytes % factor_chosen != 0) continue;
        const uint64_t count = bytes / factor_chosen;
        if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) continue;
        option.MaxSize = static_cast<int32_t>(count);
        option.MaxSizeUnit = static_cast<engine::MaxSizeUnitIndex>(chosen);
        return true;
    }
    return false;
}

namespace {

// Options without a value.
struct Switch {
    const char* name;
    const char* short_name;  // or null
    void (*set)(Invocation&, engine::OptionSettings&);
};
constexpr Switch kSwitches[] = {
    {"--help", "-h", [](Invocation& invocation, engine::OptionSettings&) { invocation.help = true; }},
    {"--version", nullptr, [](Invocation& invocation, engine::OptionSettings&) { invocation.version = true; }},
    {"--quiet", "-q", [](Invocation& invocation, engine::OptionSettings&) { invocation.quiet = true; }},
    {"--json", nullptr, [](Invocation& invocation, engine::OptionSettings&) { invocation.json = true; }},
    {"--grayscale", nullptr, [](Invocation&, engine::OptionSettings& option) { option.GrayScale = true; }},
    {"--subfolders", nullptr, [](Invocation&, engine::OptionSettings& option) { option.SearchSubFolder = true; }},
    {"--exif", nullptr, [](Invocation&, engine::OptionSettings& option) { option.SaveExif = true; }},
    {"--overwrite", nullptr, [](Invocation& invocation, engine::OptionSettings&) { invocation.overwrite = true; }},
    {"--preserve-times", "-p", [](Invocation& invocation, engine::OptionSettings&) { invocation.preserve_times = true; }},
};

const Switch* FindSwitch(const std::string& argument) {
    for (const Switch& candidate : kSwitches) {
        if (argument == candidate.name || (candidate.short_name && argument == candidate.short_name)) return &candidate;
    }
    return nullptr;
}

struct Applied {
    bool known = true;
    std::string error;  // empty when the value was taken
};

// An option with a value; `value` fetches it (the text after "=", or the next argument).
Applied ApplyValuedOption(const std::string& name, const std::optional<std::string>& attached,
                          const std::function<std::optional<std::string>()>& value, Invocation& invocation,
                          engine::OptionSettings& option) {
    if (name == "--output" || name == "-o") {
        const auto text = value();
        if (!text || text->empty()) return {true, "--output には出力先を指定してください"};
        invocation.output = *text;
    } else if (name == "--size" || name == "-s") {
        const auto text = value();
        if (!text || !ParseSize(*text, option)) {
            return {true, "--size には 300KB, 1.5MB, 300k のような 4GB 以下の正のサイズを指定してください: " +
                              text.value_or("")};
        }
    } else if (name == "--jobs" || name == "-j") {
        const auto text = value();
        int64_t jobs = 0;
        if (!text || !ParseNumber(*text, jobs) || jobs < 1 || jobs > 256) return {true, "--jobs には 1～256 の整数を指定してください"};
        invocation.jobs = static_cast<int>(jobs);
    } else if (name == "--mode") {
        const auto text = value();
        static const char* const kModes[] = {"standard", "progressive", "optimized", "optimized-progressive"};
        const auto found = text ? std::find(std::begin(kModes), std::end(kModes), *text) : std::end(kModes);
        if (found == std::end(kModes)) {
            return {true, "--mode には standard, progressive, optimized, optimized-progressive のいずれかを指定してください"};
        }
        option.CompMode = static_cast<engine::CompModeIndex>(found - std::begin(kModes));
    } else if (name == "--shrink") {
        // The quality only with "=": a following argument is an input.
        option.ShrinkToFit = true;
        if (attached) {
            int64_t quality = 0;
            if (!ParseNumber(*attached, quality) || quality < 1 || quality > 100) {
                return {true, "--shrink には 1～100 の品質を指定してください (--shrink=75)"};
            }
            option.ShrinkQuality = static_cast<int32_t>(quality);
        }
    } else if (name == "--lowest-quality") {
        const auto text = value();
        int64_t quality = -1;
        if (!text || !ParseNumber(*text, quality) || quality < 0 || quality > 100) {
            return {true, "--lowest-quality には 0～100 の整数を指定してください"};
        }
        option.EnableLowestQuality = true;
        option.LowestQuality = static_cast<int32_t>(quality);
    } else {
        return {false, {}};
    }
    return {};
}

// Which arguments are inputs and which the output; the reason when that cannot be told.
std::string SortInputsAndOutput(const std::vector<std::string>& positional, bool output_given, Invocation& invocation) {
    if (positional.empty()) return "入力が指定されていません";
    if (invocation.overwrite) {
        // Overwriting has no output; one given anyway would be silently ignored otherwise.
        if (output_given) return "--overwrite と出力先は同時に指定できません";
        invocation.inputs = positional;
    } else if (output_given) {
        invocation.inputs = positional;
    } else if (positional.size() == 2) {
        invocation.inputs = {positional[0]};
        invocation.output = positional[1];
    } else if (positional.size() == 1) {
        return "出力先を指定するか --overwrite を指定してください";
    } else {
        return "入力が複数のときは -o で出力先のフォルダを指定してください";
    }
    return {};
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& arguments, engine::OptionSettings& option) {
    Invocation invocation;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // --name=value as well as --name value.
        std::optional<std::string> attached;
        if (argument.rfind("--", 0) == 0) {
            const size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                attached = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
            }
        }
        if (const Switch* found = FindSwitch(argument)) {
            if (attached) return {std::nullopt, argument + " は値をとりません"};
            found->set(invocation, option);
            continue;
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (attached) return attached;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        const Applied applied = ApplyValuedOption(argument, attached, value, invocation, option);
        if (!applied.error.empty()) return {std::nullopt, applied.error};
        if (applied.known) continue;
        if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        if (argument.size() > 1 && argument[0] == '-') return {std::nullopt, "不明なオプションです: " + argument};
        positional.push_back(argument);
    }
    if (invocation.help || invocation.version) return {invocation, {}};
    const bool output_given = !invocation.output.empty();
    if (std::string refusal = SortInputsAndOutput(positional, output_given, invocation); !refusal.empty()) {
        return {std::nullopt, refusal};
    }
    return {invocation, {}};
}

}  // namespace cli
