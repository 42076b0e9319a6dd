// The host's side of the shared screen: a directory that only the user can
// open, holding the socket; the socket listens only while a child runs, and
// the guests that connect meanwhile (processes of the same user) each get a
// shared screen of their own. The newest guest is the one in view and gets
// the keys. Nothing a guest sends can make the host block, read outside the
// shared screen or keep more than a few guests.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/share/protocol.hpp"

namespace share {

class Host {
  public:
    Host() = default;
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Makes the private directory (mode 0700, in XDG_RUNTIME_DIR or else the
    // temporary directory); false, with why, when it cannot.
    bool prepare(std::string& why);
    // The socket's path, for BRELK_SCREEN; empty before prepare.
    const std::string& socket_path() const { return path_; }
    // Starts listening (a child is about to run); false when it cannot.
    bool listen();
    bool listening() const { return listen_fd_ >= 0; }
    // Stops listening and lets every guest go (the child ended).
    void close_all();
    // Closes everything and removes the directory (the end of the program).
    void remove();

    // Appends the descriptors that wake the host when a guest needs it.
    void watch(std::vector<pollfd>& fds) const;
    // Takes new guests and the guests' messages. True when what the guest in
    // view shows changed, or another guest came into view or left it.
    bool serve();

    struct View {
        bool graphics = false;
        int width = 0, height = 0;
        const std::uint8_t* dac = nullptr;     // 256 x 3 six-bit components
        const std::uint8_t* pixels = nullptr;  // width * height
    };
    // The guest in view, or nullptr when none is connected.
    const View* view() const;
    // Sends to the guest in view, never waiting: a guest that reads nothing
    // for a while loses the message, as a full keyboard buffer loses keys.
    void send(const Message& m);

    static constexpr std::size_t kMaxGuests = 4;

  private:
    struct Guest {
        int fd = -1;
        unsigned serial = 0;  // which guest, whatever descriptor it has
        void* memory = nullptr;
        View view;
    };
    void accept_guests();
    bool admit(int fd);
    // Reads what the guest sent; false when it must go.
    bool read_guest(Guest& g, bool& changed);
    void drop(std::size_t i);

    std::string dir_, path_;
    int listen_fd_ = -1;
    std::vector<Guest> guests_;
    unsigned serial_ = 0;
};

}  // namespace share
