#pragma once
// Runs a test's body in a child process, for what changes the whole process (its descriptors,
// signals, limits, the end of its temporary files) or may end it.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testsupport {

struct ChildEnd {
    int exit_status = -1;  // -1 when it ended on a signal
    int signal = 0;
    std::string report;  // what the body returned: empty when all was as expected
};

// `body` returns a description of what went wrong, or nothing.
inline ChildEnd InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const std::string report = body();
        if (!report.empty() && write(channel[1], report.data(), report.size()) < 0) _exit(3);
        _exit(0);
    }
    close(channel[1]);
    ChildEnd end;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) end.report.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

}  // namespace testsupport
