/*
 * Checks a received packet's size and ranges before it becomes a Message, and packs an outgoing
 * Message with the descriptors it carries.
 */
#include "platform/share/protocol.hpp"

#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace share {

// out is written only on success, so a refused packet leaves the caller's message as it was.
bool decode(const void* bytes, std::size_t size, Message& out) {
    if (bytes == nullptr || size != kMessageSize) return false;
    Message m;
    std::memcpy(&m, bytes, kMessageSize);
    if (m.kind < static_cast<std::uint32_t>(Kind::hello) ||
        m.kind > static_cast<std::uint32_t>(Kind::text))
        return false;
    if (m.kind == static_cast<std::uint32_t>(Kind::mode) &&
        (m.a < 1 || m.a > kMaxWidth || m.b < 1 || m.b > kMaxHeight))
        return false;
    out = m;
    return true;
}

bool send_with_fds(int socket, const Message& m, const int* fds, std::size_t count) {
    iovec io{const_cast<Message*>(&m), kMessageSize};
    // Elements of type cmsghdr give the buffer the alignment the control macros need. The count
    // rounds up: where CMSG_SPACE is 24 and the header 16, (24 + 15) / 16 gives two elements.
    std::vector<cmsghdr> control((CMSG_SPACE(sizeof(int) * count) + sizeof(cmsghdr) - 1) /
                                 sizeof(cmsghdr));
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control.data();
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
    return ::sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(kMessageSize);
}

bool peer_allowed(uid_t peer, uid_t self) {
    return peer == self;
}

}  // namespace share
