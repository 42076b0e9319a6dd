// The shared screen between a suite program that owns the window (the host)
// and the suite programs it starts (guests): what goes over the Unix socket
// named by BRELK_SCREEN and what lies in the shared memory the host hands
// over.
//
// Every message is one packet (SOCK_SEQPACKET) of exactly kMessageSize
// bytes; a packet of another size or kind ends the connection. The shared
// memory holds the guest's DAC (256 x 3 six-bit components) and its pixels,
// row by row, for a screen of at most kMaxWidth x kMaxHeight; the mode itself
// travels in a message, so that what the host reads never depends on bytes
// the guest may change at any moment.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace share {

constexpr const char* kVariable = "BRELK_SCREEN";

constexpr int kMaxWidth = 1024;
constexpr int kMaxHeight = 768;
constexpr std::size_t kDacOffset = 0;
constexpr std::size_t kPixelsOffset = 1024;
constexpr std::size_t kScreenBytes =
    kPixelsOffset + static_cast<std::size_t>(kMaxWidth) * kMaxHeight;

enum class Kind : std::uint32_t {
    // host to guest
    hello = 1,  // the shared memory comes with it; a = protocol version
    key,        // a = character code, b = extended code
    shift,      // a = shift flags
    mouse,      // a = x, b = y (screen pixels), c = buttons
    wheel,      // a = steps (positive away from the user)
    // guest to host
    mode,   // graphics on: a = width, b = height
    frame,  // the shared screen holds a new frame
    text,   // graphics off: the text screen shows
};

constexpr std::uint32_t kVersion = 1;

struct Message {
    std::uint32_t kind = 0;
    std::int32_t a = 0, b = 0, c = 0;
};
constexpr std::size_t kMessageSize = sizeof(Message);
static_assert(kMessageSize == 16);

// A received packet as a message: false for a wrong size or an unknown kind,
// or for a mode that does not fit the shared screen.
bool decode(const void* bytes, std::size_t size, Message& out);

// Sends m with count descriptors (SCM_RIGHTS), never waiting; false when
// the whole message did not go.
bool send_with_fds(int socket, const Message& m, const int* fds, std::size_t count);

// Only a peer of the same user may share the window.
bool peer_allowed(uid_t peer, uid_t self);

}  // namespace share
