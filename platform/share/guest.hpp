// The guest's side of the shared screen: a connection to the host named by
// BRELK_SCREEN and the shared screen it hands over. The guest draws there
// and says when a frame is ready; the host sends the window's keys and mouse.
#pragma once

#include <cstdint>
#include <string>

#include "platform/share/protocol.hpp"

namespace share {

class Guest {
  public:
    Guest() = default;
    ~Guest();
    Guest(const Guest&) = delete;
    Guest& operator=(const Guest&) = delete;

    // Connects to the host at path: a socket in a directory of the user's
    // own that no one else can open, held by a process of the same user,
    // which hands over a shared screen within wait_ms. False, with why, and
    // nothing kept otherwise: the caller opens a window of its own.
    bool connect(const char* path, int wait_ms, std::string& why);
    bool connected() const { return fd_ >= 0; }
    void disconnect();
    int fd() const { return fd_; }

    // The shared screen: the DAC (256 x 3) and the pixels (at most
    // kMaxWidth * kMaxHeight bytes).
    std::uint8_t* dac() const { return memory_ + kDacOffset; }
    std::uint8_t* pixels() const { return memory_ + kPixelsOffset; }

    // False when the host is gone.
    bool send(const Message& m);
    // The host's next message, waiting at most wait_ms (-1: no limit):
    // 1 when one came, 0 when none did, -1 when the host is gone or sent
    // something that is not a message of the host.
    int receive(Message& m, int wait_ms);

  private:
    int fd_ = -1;
    std::uint8_t* memory_ = nullptr;
};

}  // namespace share
