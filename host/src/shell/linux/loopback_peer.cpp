/*
 * Finds the owner of a connection's far end by asking the kernel's sock_diag netlink interface for
 * the one TCP socket whose source is the peer's address and port and whose destination is ours.
 * The reply is read once, with a one-second receive limit, and a message counts only if it names
 * that same pair. Only IPv4 and IPv6 ends are handled, and every failure gives an empty result.
 */
#include "shell/linux/loopback_peer.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/regular_file.hpp"

namespace murvex::shell {
namespace {

// The port and address of one end, as sock_diag wants them (network byte order).
struct End {
  __be16 port = 0;
  __be32 address[4] = {0, 0, 0, 0};
};

// For IPv4 only the first address word is set; the other three stay zero from End's initialiser.
std::optional<End> end_of(const sockaddr_storage& a, int family) {
  End e;
  if (family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    e.port = v4.sin_port;
    e.address[0] = v4.sin_addr.s_addr;
  } else if (family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    e.port = v6.sin6_port;
    std::memcpy(e.address, &v6.sin6_addr, sizeof e.address);
  } else {
    return std::nullopt;
  }
  return e;
}

}  // namespace

std::optional<uid_t> tcp_peer_uid(int connection) {
  sockaddr_storage local{}, peer{};
  socklen_t local_len = sizeof local, peer_len = sizeof peer;
  // Both ends must share one family, because the request carries only one.
  if (::getsockname(connection, reinterpret_cast<sockaddr*>(&local), &local_len) != 0 ||
      ::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0 ||
      local.ss_family != peer.ss_family)
    return std::nullopt;
  const int family = local.ss_family;
  auto ours = end_of(local, family), theirs = end_of(peer, family);
  if (!ours || !theirs) return std::nullopt;

  FileDescriptor diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (diag.get() < 0) return std::nullopt;
  // If no reply comes, the recv below returns after one second instead of blocking.
  timeval limit{1, 0};
  ::setsockopt(diag.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  // One socket asked for by its exact ends, seen from the peer: its source is the peer's end.
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.header.nlmsg_seq = 1;
  ask.request.sdiag_family = static_cast<__u8>(family);
  ask.request.sdiag_protocol = IPPROTO_TCP;
  // Every TCP state is asked for, so the peer's socket is found whatever state it is in.
  ask.request.idiag_states = ~0u;
  ask.request.id.idiag_sport = theirs->port;
  ask.request.id.idiag_dport = ours->port;
  std::memcpy(ask.request.id.idiag_src, theirs->address, sizeof theirs->address);
  std::memcpy(ask.request.id.idiag_dst, ours->address, sizeof ours->address);
  ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diag.get(), &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;

  alignas(nlmsghdr) char reply[8192];
  ssize_t n;
  // A signal during the wait retries it; a timeout or other error leaves n negative, and the loop
  // below then sees no bytes.
  do n = ::recv(diag.get(), reply, sizeof reply, 0);
  while (n < 0 && errno == EINTR);
  for (std::size_t at = 0, size = n > 0 ? static_cast<std::size_t>(n) : 0; at + sizeof(nlmsghdr) <= size;) {
    const auto* h = reinterpret_cast<const nlmsghdr*>(reply + at);
    // A header that claims less than its own size, or more than was received, ends the walk.
    if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > size - at) break;
    if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      // A message is taken only when it names the same pair that was asked for.
      if (msg->id.idiag_sport == theirs->port && msg->id.idiag_dport == ours->port &&
          std::memcmp(msg->id.idiag_src, theirs->address, sizeof theirs->address) == 0 &&
          std::memcmp(msg->id.idiag_dst, ours->address, sizeof ours->address) == 0)
        return static_cast<uid_t>(msg->idiag_uid);
    }
    // Messages are padded to NLMSG_ALIGN boundaries, so a 70-byte message advances the offset by
    // 72.
    at += NLMSG_ALIGN(h->nlmsg_len);
  }
  return std::nullopt;
}

}  // namespace murvex::shell
