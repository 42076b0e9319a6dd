#include "platform/share/protocol.hpp"

#include <cstring>

namespace share {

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

bool peer_allowed(uid_t peer, uid_t self) {
    return peer == self;
}

}  // namespace share
