// Who is at the other end of a TCP connection on this machine, from the kernel's socket table.
#pragma once
#include <sys/types.h>

#include <optional>

namespace murvex::shell {

// The owner (user id) of the socket at the other end of the connected TCP socket, looked up by its
// exact address and port pair through sock_diag. Nothing when it cannot be told (not TCP over
// IPv4 or IPv6, the peer is gone, the lookup failed).
std::optional<uid_t> tcp_peer_uid(int connection);

}  // namespace murvex::shell
