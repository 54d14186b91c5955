/*
 * Runs one plug-in's helper process and exchanges one request and its reply with it at a time.
 * Spawn builds a fresh socket pair for each start but keeps the shared control page and the stop
 * eventfd for the object's lifetime. Start spawns the helper and has it load the plug-in; Call
 * restarts a helper that has gone and then hands over to Exchange. Exchange waits on the socket
 * and the stop eventfd under a deadline, and ends the helper on a timeout, an unanswered stop or a
 * bad reply. Collect, End and StillRunning each reap the child and clear pid_ and socket_, so
 * every path leaves either a live helper or none.
 */
#include "inputs/susie/plugin_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "inputs/susie/helper_socket.h"

// Declared so that posix_spawn can hand the program's own environment to the helper.
extern char** environ;

namespace inputs {
namespace {

using Clock = std::chrono::steady_clock;

// A copy of `fd` numbered 10 or above, so that placing the child's descriptors on 3 and 4 never
// overwrites one that is still to be placed.
UniqueFd HighCopy(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

// Each step leaves ok_ false once any step has failed, so later steps are skipped and Spawn only
// needs to check Ok() once.
class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    void Place(int fd, int target) { ok_ = ok_ && posix_spawn_file_actions_adddup2(&actions_, fd, target) == 0; }
    void CloseFrom(int first) { ok_ = ok_ && posix_spawn_file_actions_addclosefrom_np(&actions_, first) == 0; }
    bool Ok() const { return ok_; }
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// Like SpawnActions: any failed setup step leaves Ok() false, and destroy runs only after a
// successful init.
class SpawnAttributes {
public:
    SpawnAttributes() {
        ok_ = posix_spawnattr_init(&attributes_) == 0;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // Unblocked and default signals whatever the calling thread has; and a process group of
        // its own, so that the terminal's Ctrl-C reaches the program, which then stops the helper
        // itself, instead of killing a plug-in in the middle of a picture.
        ok_ = ok_ && posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
              posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
              posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                         POSIX_SPAWN_SETPGROUP) == 0;
    }
    ~SpawnAttributes() {
        if (ok_) posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool Ok() const { return ok_; }
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

// Gives poll its timeout: -1 waits forever. With 5 ms left it gives 6; with the deadline 5 ms
// past, -5+1 is clamped to 0. The one-day cap keeps the value within an int.
int RemainingMilliseconds(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Rounded up, so that a poll never wakes just before the deadline and spins.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 24 * 3600 * 1000));
}

// An unlimited call gets time_point::max(), which avoids overflowing now() + max and which
// RemainingMilliseconds recognises as "no deadline".
Clock::time_point DeadlineAfter(std::chrono::milliseconds limit) {
    if (limit == PluginProcess::kNoLimit) return Clock::time_point::max();
    return Clock::now() + limit;
}

}  // namespace

PluginProcess::PluginProcess(std::string helper, std::string plugin, std::chrono::milliseconds load_limit,
                             std::chrono::milliseconds stop_grace)
    : helper_(std::move(helper)), plugin_(std::move(plugin)), load_limit_(load_limit), stop_grace_(stop_grace) {}

// End runs first, so the helper is killed and reaped before its shared control page is unmapped.
PluginProcess::~PluginProcess() {
    End();
    if (control_) munmap(control_, helper::kControlPageBytes);
}

// helper_missing_ is set only when posix_spawn itself fails. Earlier failures (memfd, mmap,
// eventfd, socketpair, dup) return false with it cleared.
bool PluginProcess::Spawn() {
    helper_missing_ = false;
    if (!control_) {
        control_file_.Reset(memfd_create("tessavo-plugin-control", MFD_CLOEXEC));
        if (!control_file_ || ftruncate(control_file_.Get(), helper::kControlPageBytes) != 0) return false;
        void* page = mmap(nullptr, helper::kControlPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, control_file_.Get(), 0);
        if (page == MAP_FAILED) return false;
        control_ = static_cast<helper::ControlPage*>(page);
    }
    if (!stop_event_) {
        stop_event_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!stop_event_) return false;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    UniqueFd ours(pair[0]);
    const UniqueFd theirs(pair[1]);
    const UniqueFd null_device(open("/dev/null", O_RDWR | O_CLOEXEC));
    const UniqueFd socket_copy = HighCopy(theirs.Get());
    const UniqueFd control_copy = HighCopy(control_file_.Get());
    const UniqueFd null_copy = HighCopy(null_device.Get());
    if (!socket_copy || !control_copy || !null_copy) return false;

    // The helper gets nothing of ours but its socket and the control page; its standard streams
    // lead nowhere, so that no plug-in writes into the program's output or a terminal.
    SpawnActions actions;
    for (int standard = 0; standard <= 2; ++standard) actions.Place(null_copy.Get(), standard);
    actions.Place(socket_copy.Get(), helper::kSocketFd);
    actions.Place(control_copy.Get(), helper::kControlFd);
    // Closes every descriptor above the control page's, including any the program left without
    // close-on-exec. The dup2 targets lose close-on-exec, so the placed ones survive the exec.
    actions.CloseFrom(helper::kControlFd + 1);
    const SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok()) return false;
    char* const arguments[] = {const_cast<char*>(helper_.c_str()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, helper_.c_str(), actions.Get(), attributes.Get(), arguments, environ);
    if (error != 0) {
        helper_missing_ = true;
        return false;
    }
    // Only our end of the socket is kept. theirs, the copies and /dev/null close when Spawn
    // returns, so the helper holds the sole other end, and its exit shows up as a closed socket.
    pid_ = pid;
    socket_ = std::move(ours);
    return true;
}

// Ending first means a restart never leaves an older helper behind. The load has no stop token. A
// load result other than Loaded is still returned so the caller can tell why.
PluginProcess::Answer PluginProcess::Start() {
    End();
    Answer answer;
    if (!Spawn()) {
        answer.failure = PluginFailure{PluginFailure::Kind::NotStarted, 0, plugin_};
        return answer;
    }
    helper::Request load;
    load.kind = helper::RequestKind::Load;
    load.path = plugin_;
    answer = Exchange(load, load_limit_, {});
    if (!answer.failure && answer.reply.load != helper::LoadResult::Loaded) End();
    return answer;
}

PluginProcess::Answer PluginProcess::Call(const helper::Request& request, std::chrono::milliseconds limit,
                                          std::stop_token stop) {
    Answer answer;
    // Checked first, so a stopped decoding never restarts a helper.
    if (stop.stop_requested()) {
        answer.failure = PluginFailure{PluginFailure::Kind::Stopped, 0, plugin_};
        return answer;
    }
    // A helper that has gone since the last call is started again here, and the plug-in is
    // reloaded under load_limit_.
    if (!StillRunning()) {
        Answer started = Start();
        if (started.failure) return started;
        // The file was loaded once; one that no longer loads is no plug-in to call.
        if (started.reply.load != helper::LoadResult::Loaded) {
            answer.failure = PluginFailure{PluginFailure::Kind::NotStarted, 0, plugin_};
            return answer;
        }
    }
    return Exchange(request, limit, stop);
}

PluginProcess::Answer PluginProcess::Exchange(const helper::Request& request, std::chrono::milliseconds limit,
                                              const std::stop_token& stop) {
    Answer answer;
    // Clears a stop flag left by an earlier call, which would otherwise make this call's progress
    // callback stop at once.
    control_->stop.store(0);
    if (!helper::SendPacket(socket_.Get(), helper::EncodeRequest(request))) {
        // A failed send means the helper has gone, so Collect says how it ended.
        answer.failure = Collect();
        return answer;
    }
    Clock::time_point deadline = DeadlineAfter(limit);
    bool stopping = false;
    {
        const int event = stop_event_.Get();
        // If a stop was already requested, the callback runs at construction, so the eventfd is
        // readable before the first poll.
        const std::stop_callback on_stop(stop, [event] {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t ignored = write(event, &one, sizeof one);
        });
        std::vector<uint8_t> packet;
        for (;;) {
            pollfd waits[2] = {{socket_.Get(), POLLIN, 0}, {event, POLLIN, 0}};
            // Once stopping, the eventfd is no longer polled. It stays readable until drained, and
            // polling it would return at once in a spin.
            const int ready = poll(waits, stopping ? 1 : 2, RemainingMilliseconds(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                answer.failure = EndWith(PluginFailure::Kind::BadAnswer);
                break;
            }
            // The deadline passed: TimedOut, or Stopped when it was the stop grace that ran out.
            if (ready == 0) {
                answer.failure = EndWith(stopping ? PluginFailure::Kind::Stopped : PluginFailure::Kind::TimedOut);
                break;
            }
            // The socket is looked at before the stop event. A reply that arrives in the same poll
            // as a first stop is still taken as an answer.
            if (waits[0].revents != 0) {
                // A Picture reply may carry a memory-file descriptor, received straight into
                // answer.picture.
                const helper::Received received = helper::ReceivePacket(socket_.Get(), packet, answer.picture);
                if (received == helper::Received::Closed) {
                    answer.failure = Collect();
                    if (stopping) answer.failure->kind = PluginFailure::Kind::Stopped;
                    break;
                }
                const std::optional<helper::Reply> reply =
                    received == helper::Received::Packet ? helper::ParseReply(packet) : std::nullopt;
                // A reply that does not parse, or that answers another kind of request, ends the
                // helper, and any file it sent is dropped.
                if (!reply || reply->kind != request.kind) {
                    answer.picture.Reset();
                    answer.failure = EndWith(PluginFailure::Kind::BadAnswer);
                    break;
                }
                // A call that ended within the grace after a stop leaves its helper ready for the
                // next; what it delivered is not wanted any more.
                if (stopping) {
                    answer.picture.Reset();
                    answer.failure = PluginFailure{PluginFailure::Kind::Stopped, 0, plugin_};
                    break;
                }
                answer.reply = *reply;
                break;
            }
            // Sets the shared flag that the helper passes to the plug-in's progress callback. The
            // deadline can only shrink: with 100000 ms left and a 500 ms grace, 500 ms remain;
            // with 200 ms left, 200 remain.
            if (waits[1].revents != 0) {
                stopping = true;
                control_->stop.store(1);
                deadline = std::min(deadline, DeadlineAfter(stop_grace_));
            }
        }
    }
    // Clears the eventfd's counter, so a stop signalled during this call does not wake the next.
    // The eventfd is non-blocking, so this read returns at once when nothing is pending.
    uint64_t drained = 0;
    [[maybe_unused]] const ssize_t ignored = read(stop_event_.Get(), &drained, sizeof drained);
    return answer;
}

// The failure's number is the signal for Crashed, the exit status for Exited, or -1 when there was
// no child or it could not be collected.
PluginFailure PluginProcess::Collect() {
    if (!Running()) return PluginFailure{PluginFailure::Kind::Exited, -1, plugin_};
    // The socket closes as the process ends, so it is normally gone already; one that closed its
    // socket and lives on is ended here, and says so by its signal.
    kill(pid_, SIGKILL);
    int status = 0;
    pid_t collected = -1;
    do {
        collected = waitpid(pid_, &status, 0);
    } while (collected < 0 && errno == EINTR);
    pid_ = -1;
    socket_.Reset();
    if (collected > 0 && WIFSIGNALED(status)) return PluginFailure{PluginFailure::Kind::Crashed, WTERMSIG(status), plugin_};
    const int code = collected > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return PluginFailure{PluginFailure::Kind::Exited, code, plugin_};
}

// WNOHANG returns 0 only while the child lives. Any other result reaps or loses it, and it is
// forgotten without a failure.
bool PluginProcess::StillRunning() {
    if (!Running()) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    socket_.Reset();
    return false;
}

PluginFailure PluginProcess::EndWith(PluginFailure::Kind kind) {
    End();
    return PluginFailure{kind, 0, plugin_};
}

// SIGKILL followed by a blocking waitpid reaps the child, so no zombie remains and pid_ never
// names a reused process.
void PluginProcess::End() {
    if (!Running()) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    socket_.Reset();
}

}  // namespace inputs
