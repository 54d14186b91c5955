/*
 * Sends and receives single SOCK_SEQPACKET packets, with at most one descriptor attached through
 * SCM_RIGHTS. SendPacket attaches the control block only when fd is not negative, and retries on
 * EINTR. ReceivePacket reads into a buffer one byte over the packet limit and adopts the first
 * passed descriptor into fd. A cut packet or extra descriptors are reported as Broken.
 */
#include "inputs/susie/helper_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "inputs/susie/helper_protocol.h"

namespace inputs::helper {

bool SendPacket(int socket, std::span<const uint8_t> bytes, int fd) {
    iovec part{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for exactly one int; the alignment lets the CMSG macros read the header in place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    for (;;) {
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        // A SEQPACKET send is whole or fails, but a short count is still taken as failure.
        if (sent >= 0) return static_cast<size_t>(sent) == bytes.size();
        if (errno != EINTR) return false;
    }
}

Received ReceivePacket(int socket, std::vector<uint8_t>& bytes, UniqueFd& fd) {
    // Reset first, so a descriptor from an earlier packet never stays in fd after this call.
    fd.Reset();
    // One byte more than any packet may have: a larger one is seen as cut (MSG_TRUNC).
    bytes.resize(kMaxPacketBytes + 1);
    iovec part{bytes.data(), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t received = 0;
    do {
        // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec, so they are not inherited by
        // a program this process later executes.
        received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    // ECONNRESET counts as the peer going away, like a zero-length read.
    if (received < 0) return errno == ECONNRESET ? Received::Closed : Received::Broken;
    // Take whatever descriptor came before judging the packet, so that it is closed either way.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The number of ints this header carries, from its length minus the bare header's length.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int passed = -1;
            std::memcpy(&passed, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            if (!fd) {
                fd.Reset(passed);
            } else {
                // A second or later descriptor is closed at once, and MSG_CTRUNC is set so the
                // packet is reported Broken below.
                close(passed);
                message.msg_flags |= MSG_CTRUNC;
            }
        }
    }
    if (received == 0) {
        bytes.clear();
        return Received::Closed;
    }
    // Resetting fd closes whatever descriptor was adopted, so a rejected packet leaves none open.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        fd.Reset();
        return Received::Broken;
    }
    bytes.resize(static_cast<size_t>(received));
    return Received::Packet;
}

}  // namespace inputs::helper
