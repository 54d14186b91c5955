#include "engine/settings_file.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "platform/user_folders.h"

namespace engine {
namespace {

constexpr const char* kOption = "Option";
constexpr const char* kAdvOption = "AdvOption";

// Splits at `separator`, skipping empty pieces (separators in a row or at either end).
template <typename Visit>
void ForEachPiece(std::string_view text, char separator, Visit visit) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start && !visit(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

}  // namespace

std::string SettingsFileFor(const std::string& directory) {
    const std::string local = directory + "/" + kSettingsFileName;
    if (!directory.empty() && access(local.c_str(), F_OK) == 0) return local;
    const std::string config = platform::UserConfigFolder();
    if (config.empty()) return directory.empty() ? std::string() : local;
    return config + "/tessavo/" + kSettingsFileName;
}

void ParseQuantTable(std::string_view text, QuantTable& table) {
    size_t next = 0;
    ForEachPiece(text, ',', [&](std::string_view piece) {
        table[next++] = ParseLeadingInt(piece);
        return next < table.size();  // values beyond the 64th are ignored
    });
}

SamplingFactors ParseSampling(std::string_view text) {
    SamplingFactors factors;
    int index = 0;
    ForEachPiece(text, 'x', [&](std::string_view piece) {
        (index == 0 ? factors.h : factors.v) = ParseLeadingInt(piece);
        return ++index < 2;
    });
    return factors;
}

std::string FormatQuantTable(const QuantTable& table) {
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(table[i]);
    }
    return text;
}

std::string FormatSampling(const SamplingFactors& factors) {
    return std::to_string(factors.h) + "x" + std::to_string(factors.v);
}

void LoadSettings(const Profile& profile, OptionSettings& option, AdvOptionSettings& adv) {
    const OptionSettings d = DefaultOptionSettings();
    option.CompMode = profile.GetProfileInt(kOption, "CompMode", d.CompMode);
    option.MaxSizeUnit = profile.GetProfileInt(kOption, "MaxSizeUnit", d.MaxSizeUnit);
    option.OverWrite = profile.GetProfileInt(kOption, "OverWrite", d.OverWrite);
    option.GrayScale = profile.GetProfileInt(kOption, "GrayScale", d.GrayScale);
    option.SearchSubFolder = profile.GetProfileInt(kOption, "SearchSubFolder", d.SearchSubFolder);
    option.SaveExif = profile.GetProfileInt(kOption, "SaveExif", d.SaveExif);
    option.EnableLowestQuality = profile.GetProfileInt(kOption, "EnableLowestQuality", d.EnableLowestQuality);
    option.MaxSize = profile.GetProfileInt(kOption, "MaxSize", d.MaxSize);
    option.BitFillMethod = profile.GetProfileInt(kOption, "BitFillMethod", d.BitFillMethod);
    option.FindOptimizeQuality = profile.GetProfileInt(kOption, "FindOptimizeQuality", d.FindOptimizeQuality);
    option.FindOptimizeQualityInterval =
        profile.GetProfileInt(kOption, "FindOptimizeQualityInterval", d.FindOptimizeQualityInterval);
    option.LowestQuality = profile.GetProfileInt(kOption, "LowestQuality", d.LowestQuality);
    option.ToolTip = profile.GetProfileInt(kOption, "ToolTip", d.ToolTip);
    option.AutoCloseStatusDialog =
        profile.GetProfileInt(kOption, "AutoCloseStatusDialog", d.AutoCloseStatusDialog);
    option.PixelLimit = profile.GetProfileInt(kOption, "PixelLimit", d.PixelLimit);
    option.ShrinkToFit = profile.GetProfileInt(kOption, "ShrinkToFit", d.ShrinkToFit) != 0 ? 1 : 0;
    option.ShrinkQuality = std::clamp<int32_t>(profile.GetProfileInt(kOption, "ShrinkQuality", d.ShrinkQuality), 1, 100);
    // Held to what they can mean: a quality is 0 to 100, a pixel limit is a positive count.
    option.LowestQuality = std::clamp<int32_t>(option.LowestQuality, 0, 100);
    if (option.PixelLimit <= 0) option.PixelLimit = d.PixelLimit;

    const AdvOptionSettings a = DefaultAdvOptionSettings();
    adv.DCTMethod = profile.GetProfileInt(kAdvOption, "DCTMethod", a.DCTMethod);
    adv.SmoothingLevel = profile.GetProfileInt(kAdvOption, "SmoothingLevel", a.SmoothingLevel);
    adv.CustomQuantizerTable = profile.GetProfileInt(kAdvOption, "CustomQuantizerTable", a.CustomQuantizerTable);
    adv.QuantizerTableType = profile.GetProfileInt(kAdvOption, "QuantizerTableType", a.QuantizerTableType);
    adv.ForceBaseline = profile.GetProfileInt(kAdvOption, "ForceBaseline", a.ForceBaseline);
    adv.NoErrorMessage = profile.GetProfileInt(kAdvOption, "No ErrorMessage", a.NoErrorMessage);
    adv.NotUseSusie = profile.GetProfileInt(kAdvOption, "NotUseSusie", a.NotUseSusie);
    adv.NotSearchRegistry = profile.GetProfileInt(kAdvOption, "NotSearchRegistry", a.NotSearchRegistry);

    ParseQuantTable(profile.GetProfileString(kAdvOption, "QuantizerTableY", FormatQuantTable(kDefaultQuantizerTableY)),
                    adv.QuantizerTableY);
    ParseQuantTable(
        profile.GetProfileString(kAdvOption, "QuantizerTableCbCr", FormatQuantTable(kDefaultQuantizerTableCbCr)),
        adv.QuantizerTableCbCr);

    adv.DownsamplingY = ParseSampling(profile.GetProfileString(kAdvOption, "Downsampling Y", "2x2"));
    adv.DownsamplingCb = ParseSampling(profile.GetProfileString(kAdvOption, "Downsampling Cb", "1x1"));
    adv.DownsamplingCr = ParseSampling(profile.GetProfileString(kAdvOption, "Downsampling Cr", "1x1"));

    adv.SimdEnabled.MMX = profile.GetProfileInt(kAdvOption, "SIMD-MMX", 1);
    adv.SimdEnabled.SSE = profile.GetProfileInt(kAdvOption, "SIMD-SSE", 1);
    adv.SimdEnabled.SSE2 = profile.GetProfileInt(kAdvOption, "SIMD-SSE2", 1);
    adv.SimdEnabled.ThreeDNow = profile.GetProfileInt(kAdvOption, "SIMD-3D Now!", 1);
}

void SaveSettings(Profile& profile, const OptionSettings& option, const AdvOptionSettings& adv) {
    profile.WriteProfileInt(kOption, "CompMode", option.CompMode);
    profile.WriteProfileInt(kOption, "EnableLowestQuality", option.EnableLowestQuality);
    profile.WriteProfileInt(kOption, "LowestQuality", option.LowestQuality);
    profile.WriteProfileInt(kOption, "MaxSize", option.MaxSize);
    profile.WriteProfileInt(kOption, "MaxSizeUnit", option.MaxSizeUnit);
    profile.WriteProfileInt(kOption, "OverWrite", option.OverWrite);
    profile.WriteProfileInt(kOption, "GrayScale", option.GrayScale);
    profile.WriteProfileInt(kOption, "SearchSubFolder", option.SearchSubFolder);
    profile.WriteProfileInt(kOption, "SaveExif", option.SaveExif);
    profile.WriteProfileInt(kOption, "BitFillMethod", option.BitFillMethod);
    profile.WriteProfileInt(kOption, "FindOptimizeQuality", option.FindOptimizeQuality);
    profile.WriteProfileInt(kOption, "FindOptimizeQualityInterval", option.FindOptimizeQualityInterval);
    profile.WriteProfileInt(kOption, "ToolTip", option.ToolTip);
    profile.WriteProfileInt(kOption, "AutoCloseStatusDialog", option.AutoCloseStatusDialog);
    profile.WriteProfileInt(kOption, "PixelLimit", option.PixelLimit);
    profile.WriteProfileInt(kOption, "ShrinkToFit", option.ShrinkToFit);
    profile.WriteProfileInt(kOption, "ShrinkQuality", option.ShrinkQuality);

    profile.WriteProfileInt(kAdvOption, "DCTMethod", adv.DCTMethod);
    profile.WriteProfileInt(kAdvOption, "SmoothingLevel", adv.SmoothingLevel);
    profile.WriteProfileInt(kAdvOption, "CustomQuantizerTable", adv.CustomQuantizerTable);
    profile.WriteProfileInt(kAdvOption, "QuantizerTableType", adv.QuantizerTableType);
    profile.WriteProfileInt(kAdvOption, "ForceBaseline", adv.ForceBaseline);
    profile.WriteProfileInt(kAdvOption, "No ErrorMessage", adv.NoErrorMessage);
    profile.WriteProfileInt(kAdvOption, "NotUseSusie", adv.NotUseSusie);
    profile.WriteProfileInt(kAdvOption, "NotSearchRegistry", adv.NotSearchRegistry);

    profile.WriteProfileString(kAdvOption, "QuantizerTableY", FormatQuantTable(adv.QuantizerTableY));
    profile.WriteProfileString(kAdvOption, "QuantizerTableCbCr", FormatQuantTable(adv.QuantizerTableCbCr));

    profile.WriteProfileString(kAdvOption, "Downsampling Y", FormatSampling(adv.DownsamplingY));
    profile.WriteProfileString(kAdvOption, "Downsampling Cb", FormatSampling(adv.DownsamplingCb));
    profile.WriteProfileString(kAdvOption, "Downsampling Cr", FormatSampling(adv.DownsamplingCr));

    profile.WriteProfileInt(kAdvOption, "SIMD-MMX", adv.SimdEnabled.MMX);
    profile.WriteProfileInt(kAdvOption, "SIMD-SSE", adv.SimdEnabled.SSE);
    profile.WriteProfileInt(kAdvOption, "SIMD-SSE2", adv.SimdEnabled.SSE2);
    profile.WriteProfileInt(kAdvOption, "SIMD-3D Now!", adv.SimdEnabled.ThreeDNow);
}

std::optional<std::string> IntervalCheckMessage(const OptionSettings& option) {
    const int32_t interval = option.FindOptimizeQualityInterval;
    if (interval >= 1 && interval <= 99) return std::nullopt;
    return "Interval の設定可能範囲は1～99です (現在の設定値 : " + std::to_string(interval) +
           ")\n\niniファイルを編集し直して下さい. 終了します.";
}

}  // namespace engine
