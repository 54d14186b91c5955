#pragma once
// One plug-in's helper process as the host sees it: tessavo-plugin-host, started with the plug-in
// loaded in it when first needed and again after it ended, asked one request at a time, and ended
// by the host when a call outlasts its time limit, is stopped and does not stop, or is answered
// with nonsense. The caller serialises the calls; the object is not safe for two threads at once.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "inputs/susie/helper_protocol.h"
#include "inputs/susie/plugin_failure.h"
#include "inputs/susie/unique_fd.h"

namespace inputs {

class PluginProcess {
public:
    static constexpr std::chrono::milliseconds kNoLimit = std::chrono::milliseconds::max();

    // `load_limit` bounds the loading of the plug-in at every start; `stop_grace` is how long a
    // stopped call may take to end by itself before its helper is ended.
    PluginProcess(std::string helper, std::string plugin, std::chrono::milliseconds load_limit,
                  std::chrono::milliseconds stop_grace);
    ~PluginProcess();  // ends the helper
    PluginProcess(const PluginProcess&) = delete;
    PluginProcess& operator=(const PluginProcess&) = delete;

    struct Answer {
        std::optional<PluginFailure> failure;  // set: no reply
        helper::Reply reply;
        UniqueFd picture;  // the memory file that came with a Picture reply
    };

    // Starts the helper and has it load the plug-in; the Load reply. A helper whose plug-in did
    // not load is ended at once.
    Answer Start();
    // Whether the last start failed because the helper itself could not be run.
    bool HelperMissing() const { return helper_missing_; }

    // One request and its reply, starting the helper first when none runs. A stop requested
    // through `stop` is passed to the plug-in's progress callback; `limit` may be kNoLimit.
    Answer Call(const helper::Request& request, std::chrono::milliseconds limit, std::stop_token stop);

    // Ends the helper, if one runs.
    void End();
    const std::string& PluginPath() const { return plugin_; }

private:
    bool Spawn();
    Answer Exchange(const helper::Request& request, std::chrono::milliseconds limit, const std::stop_token& stop);
    // The helper went away by itself: collects it and says how it ended.
    PluginFailure Collect();
    // Ends the helper and gives a failure of `kind`.
    PluginFailure EndWith(PluginFailure::Kind kind);
    bool Running() const { return pid_ > 0; }
    // Whether the helper is still there to be asked; one that ended between calls (killed from
    // outside, say) is collected, so that the next call starts a new one instead of failing.
    bool StillRunning();

    std::string helper_;
    std::string plugin_;
    std::chrono::milliseconds load_limit_;
    std::chrono::milliseconds stop_grace_;
    bool helper_missing_ = false;
    pid_t pid_ = -1;
    UniqueFd socket_;
    UniqueFd control_file_;
    helper::ControlPage* control_ = nullptr;
    UniqueFd stop_event_;
};

}  // namespace inputs
