#include "inputs/susie/plugin_messages.h"

namespace inputs {

std::string DescribePluginFailure(const PluginFailure& failure, const std::string& picture) {
    std::string text;
    switch (failure.kind) {
        case PluginFailure::Kind::Crashed:
            text = "Susieプラグインが異常終了しました (シグナル " + std::to_string(failure.number) + ")";
            break;
        case PluginFailure::Kind::Exited:
            text = "Susieプラグインが処理の途中で終了しました";
            if (failure.number >= 0) text += " (終了コード " + std::to_string(failure.number) + ")";
            break;
        case PluginFailure::Kind::TimedOut:
            text = "Susieプラグインが時間内に応答しないため中止しました";
            break;
        case PluginFailure::Kind::Stopped:
            text = "Susieプラグインの処理を中止しました";
            break;
        case PluginFailure::Kind::BadAnswer:
            text = "Susieプラグインの応答が正しくないため中止しました";
            break;
        case PluginFailure::Kind::NotStarted:
            text = "Susieプラグインを起動できません";
            break;
    }
    text += "\nプラグイン\t: " + failure.plugin;
    if (!picture.empty()) text += "\n画像\t: " + picture;
    return text;
}

}  // namespace inputs
