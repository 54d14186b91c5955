#pragma once
// The words of the plug-in host and of a plug-in's failures, in one place: the texts it shows
// while loading, and a failure of a plug-in's helper process said with the plug-in and the picture.

#include <string>

#include "inputs/susie/plugin_failure.h"

namespace inputs {

inline constexpr const char* kTooManyPlugins = "読み込めるSusieプラグインの最大数に達しました";
inline constexpr const char* kPluginInitFailed = "Susieプラグインの初期化に失敗しました\n";
inline constexpr const char* kOthersMayWrite = "他のユーザーが書き換えられるためSusieプラグインを読み込みません\n";
inline constexpr const char* kRelativePluginFolder = "Susieプラグインのフォルダが絶対パスではないため読み込みません\n";
inline constexpr const char* kHelperNotStarted = "Susieプラグインを実行するプログラムを起動できません\n";

// What happened, the plug-in file, and the picture when there is one (empty: none).
std::string DescribePluginFailure(const PluginFailure& failure, const std::string& picture);

}  // namespace inputs
