#include "cli/input_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "inputs/susie/plugin_host.h"
#include "messages/catalogue.h"
#include "messages/wording.h"
#include "pipeline/file_facts.h"

namespace cli {
namespace {

std::string BaseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

engine::Report Refusal(engine::Reason reason, const std::string& input) {
    engine::Report report = engine::ReportOf(reason);
    report.path = input;
    return report;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

InputPlan PlanInputs(const Invocation& invocation, const engine::OptionSettings& option,
                     const engine::AdvOptionSettings& adv, const inputs::SusiePluginHost* host,
                     const std::string& plugin_patterns) {
    InputPlan plan;
    const std::string& output = invocation.output;
    // A list may hold any number of names: its outputs go into a folder even when it holds one.
    const bool several = invocation.inputs.size() > 1 || invocation.files_from.has_value();
    // The output is a folder when it is one already, when it is written as one, when several
    // inputs share it, and when the one input is a folder.
    const bool output_folder = !output.empty() && (pipeline::IsDirectory(output) || output.back() == '/' || several ||
                                                   pipeline::IsDirectory(invocation.inputs.front()));
    // "tessavo-cli a.jpg b.jpg" with both there is most often a glob of two pictures, not a wish
    // to replace the second with the first.
    if (invocation.output_positional && !invocation.force && IsRegularFile(invocation.inputs.front()) &&
        IsRegularFile(output)) {
        plan.usage_error = messages::Fill(
            messages::Tr("Cli",
                         "出力先に既にファイルがあります: %1\n入力が複数なら -o で出力先のフォルダを、"
                         "元のファイルに上書きするなら --overwrite を、このファイルを置き換えるなら --force を"
                         "指定してください"),
            {output});
        return plan;
    }
    if (output_folder && !pipeline::IsDirectory(output) && access(output.c_str(), F_OK) == 0) {
        engine::Report refusal = engine::ReportOf(engine::Reason::invalid_output_folder);
        refusal.destination = output;
        plan.usage_error = messages::Text(refusal, messages::Reader::command_line) + ": " + output;
        return plan;
    }
    if (invocation.overwrite) {
        // Every input of an overwriting call must be there: "--overwrite a.jpg out.jpg" meant an
        // output, and would otherwise write over a.jpg.
        // An input that is there but cannot be followed (a loop of links) is refused below with
        // the system's reason.
        for (const std::string& input : invocation.inputs) {
            if (access(input.c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
                plan.usage_error = messages::Fill(
                    messages::Tr("Cli", "--overwrite と出力先は同時に指定できません (入力が見つかりません): %1"),
                    {input});
                return plan;
            }
        }
    }

    // Plug-ins are asked about an input only when they are in use.
    const inputs::SusiePluginHost* plugins = adv.NotUseSusie ? nullptr : host;
    for (const std::string& input : invocation.inputs) {
        const pipeline::ClassifiedInput classified = pipeline::ClassifyInput(input, plugins);
        if (classified.refusal) {
            plan.refused.push_back(*classified.refusal);
            continue;
        }
        std::string destination = output;
        if (classified.kind == pipeline::InputKind::File && output_folder) {
            destination = Joined(output, BaseName(input));
        } else if (classified.kind == pipeline::InputKind::PluginFile) {
            if (invocation.overwrite) {
                // Its JPEG cannot take its own place, and one beside it might be the user's.
                plan.refused.push_back(Refusal(engine::Reason::not_in_place, input));
                continue;
            }
            if (output_folder) destination = Joined(output, pipeline::JpegNameFor(BaseName(input)));
        }
        pipeline::RunRequest request =
            pipeline::MakeRunRequest(classified.kind, input, std::move(destination), option, plugin_patterns);
        // Written over, a file keeps its times; a new file gets its source's only when asked.
        request.keep_file_times = invocation.preserve_times || invocation.overwrite;
        // A script finds every output, and an output tree is complete.
        request.keep_already_small = true;
        request.make_output_folder = true;
        if (const auto refusal = pipeline::StartRefusal(request, option)) {
            plan.usage_error = messages::Text(*refusal, messages::Reader::command_line);
            return plan;
        }
        plan.requests.push_back(std::move(request));
    }
    return plan;
}

}  // namespace cli
