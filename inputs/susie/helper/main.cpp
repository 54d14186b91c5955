// tessavo-plugin-host: runs one Susie import plug-in for the program, in a process of its own, so
// that a plug-in that crashes, ends the process or hangs fails one picture instead of the run.
// Started by the plug-in host only: its socket on descriptor 3, the control page on 4, the
// standard streams on /dev/null. It answers one request at a time until the host closes the socket.

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "inputs/susie/helper/plugin_server.h"
#include "inputs/susie/helper_protocol.h"
#include "inputs/susie/helper_socket.h"

namespace {

using namespace inputs::helper;

bool IsSocket(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Ends the helper when the host goes away while a plug-in is busy (or hangs): the main thread
// would only notice at its next read, which a hanging plug-in never lets it reach.
void WatchHost() {
    pollfd host{kSocketFd, POLLRDHUP, 0};
    while (poll(&host, 1, -1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace

int main() {
    // A host that went away must not kill us with SIGPIPE before we notice it ourselves.
    signal(SIGPIPE, SIG_IGN);
    if (!IsSocket(kSocketFd)) return 2;
    struct stat page_info {};
    if (fstat(kControlFd, &page_info) != 0 || page_info.st_size < static_cast<off_t>(kControlPageBytes)) return 2;
    void* page = mmap(nullptr, kControlPageBytes, PROT_READ, MAP_SHARED, kControlFd, 0);
    if (page == MAP_FAILED) return 2;
    close(kControlFd);
    // Nothing else of the program's is ours to keep.
    close_range(kControlFd + 1, ~0U, 0);
    std::thread(WatchHost).detach();

    PluginServer server(static_cast<const ControlPage*>(page));
    std::vector<uint8_t> packet;
    for (;;) {
        inputs::UniqueFd unexpected;
        if (ReceivePacket(kSocketFd, packet, unexpected) != Received::Packet) return 0;
        const std::optional<Request> request = ParseRequest(packet);
        if (!request) return 3;
        std::optional<PluginServer::Outgoing> out = server.Handle(*request);
        if (!out) return 3;
        if (!SendPacket(kSocketFd, EncodeReply(out->reply), out->picture.Get())) return 0;
    }
}
