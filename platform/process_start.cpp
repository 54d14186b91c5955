#include "platform/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

void OpenWhereClosed(int wanted) {
    if (fcntl(wanted, F_GETFD) != -1 || errno != EBADF) return;
    // The lowest free number is taken, which is `wanted` while the ones below it are open. Read
    // only: what is written there fails as it would on the closed descriptor, so that results
    // written to a closed standard output are told as lost, not taken as delivered.
    int fd = open("/dev/null", O_RDONLY);
    // Without /dev/null (a bare chroot) the number is still held, by a descriptor that can be
    // neither read nor written.
    if (fd < 0) fd = open("/", O_PATH | O_DIRECTORY);
    if (fd < 0 || fd == wanted) return;
    dup2(fd, wanted);
    close(fd);
}

}  // namespace

void PrepareProcess() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) OpenWhereClosed(fd);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
