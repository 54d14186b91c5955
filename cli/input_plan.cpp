#include "cli/input_plan.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "inputs/susie/plugin_host.h"
#include "pipeline/file_facts.h"
#include "platform/user_folders.h"

namespace cli {
namespace {

// The longest file name a plug-in can be handed.

std::string BaseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The real path of a file or folder that may not exist yet: its folder's real path and its name.
std::string RealPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!realpath(folder.c_str(), resolved)) return path;
    return Joined(resolved, path.substr(slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace

InputPlan PlanInputs(const Invocation& invocation, const engine::OptionSettings& option,
                     const engine::AdvOptionSettings& adv, const inputs::SusiePluginHost* host,
                     const std::string& plugin_patterns) {
    InputPlan plan;
    const std::string& output = invocation.output;
    const bool several = invocation.inputs.size() > 1;
    // The output is a folder when it is one already, when it is written as one, when several
    // inputs share it, and when the one input is a folder.
    const bool output_folder = !output.empty() && (pipeline::IsDirectory(output) || output.back() == '/' || several ||
                                                   pipeline::IsDirectory(invocation.inputs.front()));
    for (const std::string& input : invocation.inputs) {
        if (!invocation.overwrite && !output.empty() && RealPathOf(input) == RealPathOf(output)) {
            plan.usage_error = "出力先が入力と同じです (上書きするには --overwrite を指定してください): " + input;
            return plan;
        }
    }
    if (output_folder && !pipeline::IsDirectory(output)) {
        if (access(output.c_str(), F_OK) == 0) {
            plan.usage_error = std::string(pipeline::kInvalidOutputFolderMessage) + ": " + output;
            return plan;
        }
        if (!platform::MakeFolders(output)) {
            plan.usage_error = "出力先のフォルダを作れません: " + output;
            return plan;
        }
    }
    if (invocation.overwrite) {
        // Every input of an overwriting call must be there: "--overwrite a.jpg out.jpg" meant an
        // output, and would otherwise write over a.jpg.
        for (const std::string& input : invocation.inputs) {
            if (access(input.c_str(), F_OK) != 0) {
                plan.usage_error = "--overwrite と出力先は同時に指定できません (入力が見つかりません): " + input;
                return plan;
            }
        }
    }

    for (const std::string& input : invocation.inputs) {
        pipeline::RunRequest request;
        request.source = input;
        request.overwrite = invocation.overwrite;
        request.subfolders = option.SearchSubFolder;
        request.plugin_patterns = plugin_patterns;
        request.max_size = option.MaxSize;
        request.max_size_unit = option.MaxSizeUnit;
        // Written over, a file keeps its times; a new file gets its source's only when asked.
        request.keep_file_times = invocation.preserve_times || invocation.overwrite;
        // A script finds every output, and an output tree is complete.
        request.keep_already_small = true;
        if (pipeline::IsDirectory(input)) {
            request.kind = pipeline::InputKind::Folder;
            request.destination = output;
        } else if (pipeline::IsJpegName(input)) {
            request.kind = pipeline::InputKind::File;
            request.destination = output_folder ? Joined(output, BaseName(input)) : output;
        } else {
            if (adv.NotUseSusie || host == nullptr) {
                plan.refused.push_back({input, pipeline::kUnsupportedFormat + input});
                continue;
            }
            if (input.size() > inputs::SusiePluginHost::kLongestPath) {
                plan.refused.push_back({input, inputs::SusiePluginHost::kPathTooLong + input});
                continue;
            }
            if (!host->AnyPluginSupports(input)) {
                plan.refused.push_back({input, pipeline::kUnsupportedFormat + input});
                continue;
            }
            if (invocation.overwrite) {
                // Its JPEG cannot take its own place, and one beside it might be the user's.
                plan.refused.push_back({input, "--overwrite はJpegファイルとフォルダにだけ使えます; 出力を指定してください\n" + input});
                continue;
            }
            request.kind = pipeline::InputKind::PluginFile;
            request.destination = output_folder ? Joined(output, pipeline::JpegNameFor(BaseName(input))) : output;
        }
        if (const auto refusal = pipeline::StartRefusal(request)) {
            plan.usage_error = *refusal;
            return plan;
        }
        if (const auto refusal = pipeline::FolderOutputRefusal(request)) {
            plan.usage_error = *refusal + ": " + output;
            return plan;
        }
        plan.requests.push_back(std::move(request));
    }
    return plan;
}

}  // namespace cli
