// The shared screen's socket and memory: a host and a guest in one process
// (the guest connecting on a thread of its own while the host serves), and
// peers that lie, flood or vanish.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/share/guest.hpp"
#include "platform/share/host.hpp"
#include "tests/support/support.hpp"

namespace {

using share::Kind;
using share::Message;

Message msg(Kind k, int a = 0, int b = 0, int c = 0) {
    return {static_cast<std::uint32_t>(k), a, b, c};
}

int open_fds() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d)) ++n;
    closedir(d);
    return n;
}

// A raw peer, as any program of the user could make it.
int raw_connect(const std::string& path, int type = SOCK_SEQPACKET) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class Share : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        std::string why;
        ASSERT_TRUE(host_.prepare(why)) << why;
        ASSERT_TRUE(host_.listen());
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    // Connects guest while the host serves; the guest's result.
    bool join(share::Guest& guest, int wait_ms = 60000) {
        std::atomic<int> result{-1};
        std::string why;
        std::thread t([&] { result = guest.connect(host_.socket_path().c_str(), wait_ms, why); });
        while (result < 0) host_.serve();
        t.join();
        return result == 1;
    }

    // Serves until the host has no guest in view.
    void serve_until_empty() {
        while (host_.view() != nullptr) host_.serve();
    }

    test::TempDir dir_;
    share::Host host_;
};

TEST(ShareProtocol, DecodesOnlyWholeMessagesOfKnownKinds) {
    const struct {
        Message m;
        std::size_t size;
        bool ok;
    } cases[] = {
        {msg(Kind::frame), 16, true},
        {msg(Kind::frame), 15, false},
        {msg(Kind::frame), 17, false},
        {msg(Kind::frame), 0, false},
        {{0, 0, 0, 0}, 16, false},
        {{9, 0, 0, 0}, 16, false},
        {{0xFFFFFFFFu, 0, 0, 0}, 16, false},
        {msg(Kind::mode, 1024, 768), 16, true},
        {msg(Kind::mode, 320, 200), 16, true},
        {msg(Kind::mode, 1025, 768), 16, false},
        {msg(Kind::mode, 1024, 769), 16, false},
        {msg(Kind::mode, 0, 200), 16, false},
        {msg(Kind::mode, -640, -480), 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.m.kind << " " << c.m.a << "x" << c.m.b << " " << c.size);
        unsigned char bytes[32] = {};
        std::memcpy(bytes, &c.m, sizeof c.m);
        Message out;
        EXPECT_EQ(share::decode(bytes, c.size, out), c.ok);
    }
    // The shared screen holds the largest mode's pixels after the DAC.
    EXPECT_GE(share::kPixelsOffset, share::kDacOffset + 768);
    EXPECT_EQ(share::kScreenBytes - share::kPixelsOffset, 1024u * 768u);
}

TEST(ShareProtocol, OnlyTheSameUserIsAPeer) {
    EXPECT_TRUE(share::peer_allowed(1000, 1000));
    EXPECT_TRUE(share::peer_allowed(0, 0));
    EXPECT_FALSE(share::peer_allowed(0, 1000));
    EXPECT_FALSE(share::peer_allowed(1001, 1000));
    EXPECT_FALSE(share::peer_allowed(1000, 0));
}

TEST_F(Share, TheSocketLivesInADirectoryOnlyTheUserCanOpen) {
    const std::string path = host_.socket_path();
    ASSERT_EQ(path.rfind(dir_.path().string() + "/brelk-", 0), 0u) << path;
    struct stat d {};
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &d), 0);
    EXPECT_TRUE(S_ISDIR(d.st_mode));
    EXPECT_EQ(d.st_mode & 0777, 0700u);
    EXPECT_EQ(d.st_uid, getuid());
    host_.remove();
    EXPECT_FALSE(std::filesystem::exists(path.substr(0, path.rfind('/'))));
}

TEST_F(Share, AGuestDrawsIntoTheSharedScreenAndGetsTheKeys) {
    share::Guest guest;
    ASSERT_TRUE(join(guest));
    ASSERT_NE(host_.view(), nullptr);
    EXPECT_FALSE(host_.view()->graphics);

    ASSERT_TRUE(guest.send(msg(Kind::mode, 320, 200)));
    for (int i = 0; i < 320 * 200; ++i) guest.pixels()[i] = static_cast<std::uint8_t>(i % 251);
    guest.dac()[3 * 7] = 63;
    ASSERT_TRUE(guest.send(msg(Kind::frame)));
    while (!host_.serve()) {
    }
    // The mode came first; serve until the frame too was read.
    while (host_.serve()) {
    }
    const auto* v = host_.view();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->graphics);
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 200);
    EXPECT_EQ(v->pixels[321], 321 % 251);
    EXPECT_EQ(v->pixels[320 * 200 - 1], (320 * 200 - 1) % 251);
    EXPECT_EQ(v->dac[21], 63);

    host_.send(msg(Kind::key, 0, 72));
    host_.send(msg(Kind::mouse, 10, 20, 1));
    Message m;
    ASSERT_EQ(guest.receive(m, -1), 1);
    EXPECT_EQ(m.kind, static_cast<std::uint32_t>(Kind::key));
    EXPECT_EQ(m.b, 72);
    ASSERT_EQ(guest.receive(m, -1), 1);
    EXPECT_EQ(m.kind, static_cast<std::uint32_t>(Kind::mouse));
    EXPECT_EQ(guest.receive(m, 0), 0);

    ASSERT_TRUE(guest.send(msg(Kind::text)));
    while (!host_.serve()) {
    }
    EXPECT_FALSE(host_.view()->graphics);

    // The guest ends: the host's own screen again.
    guest.disconnect();
    serve_until_empty();
}

TEST_F(Share, TheNewestGuestIsInViewUntilItLeaves) {
    share::Guest first, second;
    ASSERT_TRUE(join(first));
    ASSERT_TRUE(first.send(msg(Kind::mode, 640, 480)));
    while (!host_.view()->graphics) host_.serve();
    ASSERT_TRUE(join(second));
    EXPECT_FALSE(host_.view()->graphics);
    host_.send(msg(Kind::key, 'a'));
    Message m;
    ASSERT_EQ(second.receive(m, -1), 1);
    EXPECT_EQ(first.receive(m, 0), 0);
    second.disconnect();
    while (!host_.serve()) {
    }
    ASSERT_NE(host_.view(), nullptr);
    EXPECT_EQ(host_.view()->width, 640);
}

TEST_F(Share, PeersThatLieOrVanishAreLetGo) {
    const std::string path = host_.socket_path();
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } lies[] = {
        {"three bytes", {1, 2, 3}},
        {"a long packet", std::vector<unsigned char>(100, 6)},
        {"an unknown kind", {42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the host's own key", {2, 0, 0, 0, 65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a mode larger than the screen", {6, 0, 0, 0, 0, 0x20, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.what);
        int fd = raw_connect(path);
        ASSERT_GE(fd, 0);
        while (host_.view() == nullptr) host_.serve();
        ASSERT_EQ(send(fd, lie.bytes.data(), lie.bytes.size(), 0),
                  static_cast<ssize_t>(lie.bytes.size()));
        serve_until_empty();
        // The host hung up: the peer reads the end.
        char c;
        while (recv(fd, &c, 1, 0) > 0) {
        }
        close(fd);
    }
    // One that goes in the middle of a frame: its mode set, nothing more.
    {
        share::Guest guest;
        ASSERT_TRUE(join(guest));
        ASSERT_TRUE(guest.send(msg(Kind::mode, 1024, 768)));
        while (!host_.view()->graphics) host_.serve();
        guest.disconnect();
        serve_until_empty();
    }
    // A stream socket is not a peer: the socket takes packets only.
    EXPECT_LT(raw_connect(path, SOCK_STREAM), 0);
}

TEST_F(Share, DescriptorsAPeerSendsAreNotKept) {
    int fd = raw_connect(host_.socket_path());
    ASSERT_GE(fd, 0);
    while (host_.view() == nullptr) host_.serve();
    const int before = open_fds();
    const int fds[3] = {0, 1, 2};
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(share::send_with_fds(fd, msg(Kind::frame), fds, 3));
    // A frame without a mode shows nothing; once the host has read them all
    // (the socket then reads empty), the descriptors are not the host's.
    ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
    serve_until_empty();
    EXPECT_LE(open_fds(), before - 1);  // the peer's connection is gone too
    close(fd);
}

TEST_F(Share, OnlyAFewGuestsAtOnce) {
    std::vector<int> peers;
    for (std::size_t i = 0; i < share::Host::kMaxGuests; ++i) {
        int fd = raw_connect(host_.socket_path());
        ASSERT_GE(fd, 0);
        peers.push_back(fd);
        // Each is taken (and handed its screen) before the next comes.
        Message hello;
        while (recv(fd, &hello, sizeof hello, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof hello))
            host_.serve();
    }
    int extra = raw_connect(host_.socket_path());
    ASSERT_GE(extra, 0);
    char c;
    ssize_t n;
    // Taken and let go at once: the peer reads the end, never a hello.
    while ((n = recv(extra, &c, 1, MSG_DONTWAIT)) < 0) host_.serve();
    EXPECT_EQ(n, 0);
    close(extra);
    for (int fd : peers) close(fd);
    serve_until_empty();
}

TEST_F(Share, NoOneIsTakenOutsideAChildsRun) {
    const std::string path = host_.socket_path();
    share::Guest guest;
    ASSERT_TRUE(join(guest));
    host_.close_all();
    EXPECT_EQ(host_.view(), nullptr);
    Message m;
    EXPECT_EQ(guest.receive(m, -1), -1);  // let go
    std::string why;
    share::Guest late;
    EXPECT_FALSE(late.connect(path.c_str(), 60000, why));
    EXPECT_FALSE(late.connected());
}

TEST(ShareGuest, ABadPlaceIsRefusedAtOnce) {
    test::TempDir dir;
    // A socket in a directory others may open; a file that is no socket; a
    // socket nobody listens on any more; relative and missing paths.
    auto bound = [](const std::string& path) {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    };
    std::filesystem::create_directory(dir / "open");
    chmod((dir / "open").c_str(), 0755);
    int listening = bound((dir / "open" / "s").string());
    listen(listening, 1);
    std::filesystem::create_directory(dir / "private");
    chmod((dir / "private").c_str(), 0700);
    test::write_file(dir / "private" / "file", "");
    close(bound((dir / "private" / "stale").string()));
    const std::string paths[] = {"",
                                 "screen",
                                 "/" + std::string(200, 'x'),
                                 "/nonexistent/brelk/screen",
                                 (dir / "open" / "s").string(),
                                 (dir / "private" / "file").string(),
                                 (dir / "private" / "stale").string()};
    std::vector<const char*> names = {nullptr};
    for (const auto& p : paths) names.push_back(p.c_str());
    for (const char* p : names) {
        SCOPED_TRACE(p ? p : "(null)");
        share::Guest guest;
        std::string why;
        // Refused before any wait for an answer.
        EXPECT_FALSE(guest.connect(p, 0, why));
        EXPECT_FALSE(why.empty());
        EXPECT_NE(why, "the host does not answer");
        EXPECT_FALSE(guest.connected());
    }
    close(listening);
}

TEST(ShareGuest, AHostThatDoesNotAnswerOrLiesIsLeft) {
    test::TempDir dir;
    chmod(dir.path().c_str(), 0700);
    const std::string path = (dir / "s").string();
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    share::Guest guest;
    std::string why;
    // Silent: the guest gives up when its wait ends.
    EXPECT_FALSE(guest.connect(path.c_str(), 50, why));
    EXPECT_EQ(why, "the host does not answer");
    close(accept(fd, nullptr, nullptr));
    // A hello without the shared screen, and one of another version.
    for (Message hello : {msg(Kind::hello, 1), msg(Kind::hello, 99)}) {
        std::atomic<bool> done{false};
        bool ok = true;
        std::thread t([&] {
            ok = guest.connect(path.c_str(), 60000, why);
            done = true;
        });
        int peer = accept(fd, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        ASSERT_EQ(send(peer, &hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));
        t.join();
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, "the host's answer is not a shared screen");
        close(peer);
    }
    // A screen of the right size that the host could still shrink, or a
    // sealed one that is too small: refused, never mapped.
    auto screen = [](std::size_t size, int seals) {
        int m = memfd_create("screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_EQ(ftruncate(m, static_cast<off_t>(size)), 0);
        if (seals) {
            EXPECT_EQ(fcntl(m, F_ADD_SEALS, seals), 0);
        }
        return m;
    };
    const std::size_t whole = share::kScreenBytes;
    for (auto [size, seals] : {std::pair{whole, 0}, std::pair{whole, F_SEAL_GROW | F_SEAL_SEAL},
                               std::pair{whole / 2, F_SEAL_SHRINK | F_SEAL_GROW}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes, seals " + std::to_string(seals));
        std::atomic<bool> done{false};
        bool ok = true;
        std::thread t([&] {
            ok = guest.connect(path.c_str(), 60000, why);
            done = true;
        });
        int peer = accept(fd, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        int m = screen(size, seals);
        ASSERT_TRUE(share::send_with_fds(peer, msg(Kind::hello, share::kVersion), &m, 1));
        t.join();
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, "the shared screen cannot be used");
        close(m);
        close(peer);
    }
    close(fd);
}

}  // namespace
