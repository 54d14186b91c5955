#pragma once
// One packet at a time over the SOCK_SEQPACKET socket between the plug-in host and its helper,
// with at most one descriptor riding along (SCM_RIGHTS). Neither side is ever sent SIGPIPE.

#include <cstdint>
#include <span>
#include <vector>

#include "inputs/susie/unique_fd.h"

namespace inputs::helper {

// Sends `bytes` as one packet, with `fd` attached unless it is negative; false when the socket
// refused it (the other side has gone, or the packet is too large).
bool SendPacket(int socket, std::span<const uint8_t> bytes, int fd = -1);

enum class Received { Packet, Closed, Broken };
// Waits for one packet and puts it into `bytes`, a descriptor that came with it into `fd`.
// Closed: the other side has gone. Broken: a packet larger than kMaxPacketBytes, more than one
// descriptor, or a receiving error.
Received ReceivePacket(int socket, std::vector<uint8_t>& bytes, UniqueFd& fd);

}  // namespace inputs::helper
