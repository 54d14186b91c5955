#include "tests/cli/run_cli.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace clitest {
namespace {

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

}  // namespace

Result RunProgram(const std::string& folder, const std::vector<std::string>& argv, bool terminal,
                  const char* standard_output, const std::optional<std::string>& standard_input, const char* locale) {
    // A program that ends without reading all its input must not end the test with it.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    if (terminal ? openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0 : pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (standard_output && std::string(standard_output) == "closed") {
            close(STDOUT_FILENO);
        } else {
            dup2(standard_output ? open(standard_output, O_WRONLY) : out[1], STDOUT_FILENO);
        }
        signal(SIGPIPE, SIG_DFL);  // as a shell would start it
        dup2(in[0], STDIN_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        // Only a Tessavo.ini the test writes is read: the user's own settings stay out of it.
        setenv("XDG_CONFIG_HOME", (folder + "/.no-config").c_str(), 1);
        setenv("TESSAVO_CLI", TESSAVO_CLI, 1);
        testsupport::UseLocale(locale);
        std::vector<char*> args;
        for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
        args.push_back(nullptr);
        execv(args.front(), args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    Result result;
    // Fed from a thread of its own, so that a program that writes before it has read all of its
    // input never waits on us.
    std::thread feeder([&] {
        const std::string bytes = standard_input.value_or("");
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(in[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(in[1]);
    });
    std::thread errors([&] { result.err = Drain(err[0]); });
    result.out = Drain(out[0]);
    errors.join();
    feeder.join();
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Result RunCli(const std::string& folder, const std::vector<std::string>& arguments, bool terminal,
              const char* standard_output, const std::optional<std::string>& standard_input, const char* locale) {
    std::vector<std::string> argv{TESSAVO_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(folder, argv, terminal, standard_output, standard_input, locale);
}

Result RunShell(const std::string& folder, const std::string& command) {
    return RunProgram(folder, {"/bin/sh", "-c", command});
}

}  // namespace clitest
