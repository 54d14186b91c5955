#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace cli {
namespace {

bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

const char* const kUsage =
    "使い方: tessavo-cli [オプション] 入力 [出力]\n"
    "\n"
    "入力はJpegファイル、フォルダ、またはSusieプラグインで読める画像ファイルです。\n"
    "出力はファイルまたはフォルダです (--overwrite のときは省略できます)。\n"
    "設定はカレントディレクトリの Tessavo.ini があればそこから読み、オプションで上書きします。\n"
    "\n"
    "  --size N[B|KB|MB|GB]   目的サイズ (単位を省くと Tessavo.ini の単位)\n"
    "  --mode MODE            standard | progressive | optimized | optimized-progressive\n"
    "  --grayscale            出力画像をグレースケール化する\n"
    "  --lowest-quality N     品質の下限値 (0～100)\n"
    "  --subfolders           フォルダ指定時はサブフォルダも検索対象とする\n"
    "  --exif                 Exif情報がある場合は保持する\n"
    "  --overwrite            元のファイルあるいはフォルダに上書きする\n"
    "  --quiet                進行状況と結果の一覧を表示しない\n"
    "  --help                 この説明を表示する\n"
    "\n"
    "終了コード: 0 すべての入力を書き込んだ, 1 書き込めなかった入力がある, 2 使い方の誤り\n";

bool ParseSize(const std::string& text, engine::OptionSettings& option) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    int64_t value = 0;
    if (!ParseNumber(text.substr(0, digits), value) || value <= 0 || value > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    const std::string unit = Upper(text.substr(digits));
    int32_t unit_index = option.MaxSizeUnit;
    if (unit == "B" || unit == "BYTE") unit_index = engine::kUnitByte;
    else if (unit == "KB") unit_index = engine::kUnitKB;
    else if (unit == "MB") unit_index = engine::kUnitMB;
    else if (unit == "GB") unit_index = engine::kUnitGB;
    else if (!unit.empty()) return false;
    option.MaxSize = static_cast<int32_t>(value);
    option.MaxSizeUnit = unit_index;
    return true;
}

ParseResult ParseArguments(const std::vector<std::string>& arguments, engine::OptionSettings& option) {
    Invocation invocation;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            invocation.help = true;
        } else if (argument == "--quiet" || argument == "-q") {
            invocation.quiet = true;
        } else if (argument == "--grayscale") {
            option.GrayScale = 1;
        } else if (argument == "--subfolders") {
            option.SearchSubFolder = 1;
        } else if (argument == "--exif") {
            option.SaveExif = 1;
        } else if (argument == "--overwrite") {
            option.OverWrite = 1;
        } else if (argument == "--size") {
            const auto text = value();
            if (!text || !ParseSize(*text, option)) return {std::nullopt, "--size には 100KB のような正の整数と単位を指定してください"};
        } else if (argument == "--mode") {
            const auto text = value();
            static const char* const kModes[] = {"standard", "progressive", "optimized", "optimized-progressive"};
            const auto found = text ? std::find(std::begin(kModes), std::end(kModes), *text) : std::end(kModes);
            if (found == std::end(kModes)) {
                return {std::nullopt, "--mode には standard, progressive, optimized, optimized-progressive のいずれかを指定してください"};
            }
            option.CompMode = static_cast<int32_t>(found - std::begin(kModes));
        } else if (argument == "--lowest-quality") {
            const auto text = value();
            int64_t quality = -1;
            if (!text || !ParseNumber(*text, quality) || quality < 0 || quality > 100) {
                return {std::nullopt, "--lowest-quality には 0～100 の整数を指定してください"};
            }
            option.EnableLowestQuality = 1;
            option.LowestQuality = static_cast<int32_t>(quality);
        } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
            return {std::nullopt, "不明なオプションです: " + argument};
        } else {
            if (argument == "--") {
                positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
                break;
            }
            positional.push_back(argument);
        }
    }
    if (invocation.help) return {invocation, {}};
    if (positional.empty()) return {std::nullopt, "入力が指定されていません"};
    if (positional.size() > 2) return {std::nullopt, "引数が多すぎます"};
    invocation.input = positional[0];
    if (positional.size() == 2) invocation.output = positional[1];
    if (invocation.output.empty() && option.OverWrite == 0) {
        return {std::nullopt, "出力を指定するか --overwrite を指定してください"};
    }
    return {invocation, {}};
}

}  // namespace cli
