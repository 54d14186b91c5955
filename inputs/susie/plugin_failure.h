#pragma once
// What went wrong with a call into a plug-in, as a value: the plug-in runs in a helper process of
// its own, which may crash, end, hang, be stopped, answer nonsense or not start at all.

#include <string>

namespace inputs {

struct PluginFailure {
    enum class Kind {
        Crashed,     // ended by a signal: `number`
        Exited,      // ended on its own, with exit status `number` (-1: unknown)
        TimedOut,    // no answer within the time limit; ended by the host
        Stopped,     // the caller asked to stop; ended by the host when it did not stop itself
        BadAnswer,   // an answer the host could not use; ended by the host
        NotStarted,  // the helper could not be started or could not load the plug-in again
    };
    Kind kind = Kind::Crashed;
    int number = 0;
    std::string plugin;  // the plug-in file's path
};

}  // namespace inputs
