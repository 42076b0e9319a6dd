// The key script's queue file, shared by the suite's processes: created from
// BRELK_KEYS, and each key taken off its front under a lock.
#include "platform/keyboard/scriptqueue.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/exit/exit.hpp"
#include "platform/keyboard/keyscript.hpp"

namespace keyboard::script {
namespace {

// A script longer than this is cut: keys are typed by hand or by tests.
constexpr std::size_t kMaxScript = 1 << 20;

struct Queue {
    bool initialised = false;
    bool active = false;
    std::string path;
    bool owned = false;
    pid_t owner = 0;
};

Queue g_queue;

void remove_owned_file() {
    if (g_queue.owned && getpid() == g_queue.owner) ::unlink(g_queue.path.c_str());
    g_queue.owned = false;
}

bool write_all(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

void create_queue(const char* keys) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    std::string name = std::string(dir) + "/brelk-keys-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "BRELK_KEYS: cannot create the key queue in %s: %s\n", dir,
                     std::strerror(errno));
        return;  // active with no file: an empty script
    }
    std::size_t len = std::strlen(keys);
    if (len > kMaxScript) len = kMaxScript;
    bool ok = write_all(fd, keys, len, 0);
    ::close(fd);
    if (!ok) {
        ::unlink(name.c_str());
        return;
    }
    g_queue.path = name;
    g_queue.owned = true;
    g_queue.owner = getpid();
    platform::at_clean_exit(remove_owned_file);
    ::setenv("BRELK_KEYS_FILE", name.c_str(), 1);
    ::unsetenv("BRELK_KEYS");
}

void init() {
    if (g_queue.initialised) return;
    g_queue.initialised = true;
    const char* file = std::getenv("BRELK_KEYS_FILE");
    const char* keys = std::getenv("BRELK_KEYS");
    if (file && *file) {
        g_queue.active = true;
        g_queue.path = file;
        if (keys) ::unsetenv("BRELK_KEYS");
    } else if (keys) {
        g_queue.active = true;
        create_queue(keys);
    }
}

// Before main: the queue must exist before this program starts another.
struct InitAtStart {
    InitAtStart() { init(); }
} g_init_at_start;

// The locked queue file while one operation runs on it.
class Locked {
  public:
    explicit Locked(int lock) {
        if (g_queue.path.empty()) return;
        fd_ = ::open(g_queue.path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, lock) != 0 && errno == EINTR) {
        }
        char buf[4096];
        off_t offset = 0;
        while (text_.size() < kMaxScript) {
            ssize_t n = ::pread(fd_, buf, sizeof buf, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text_.append(buf, static_cast<std::size_t>(n));
            offset += n;
        }
        if (text_.size() > kMaxScript) text_.resize(kMaxScript);
    }
    ~Locked() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    const std::string& text() const { return text_; }
    void keep(std::size_t from) {
        if (fd_ < 0) return;
        std::string rest = text_.substr(from);
        // A failed write or truncation leaves the key in the queue; nothing
        // better can be done about it here.
        if (!write_all(fd_, rest.data(), rest.size(), 0)) return;
        [[maybe_unused]] int r = ::ftruncate(fd_, static_cast<off_t>(rest.size()));
    }

  private:
    int fd_ = -1;
    std::string text_;
};

}  // namespace

bool active() {
    init();
    return g_queue.active;
}

bool peek() {
    if (!active()) return false;
    Locked q(LOCK_SH);
    std::string_view text = q.text();
    for (;;) {
        ScriptStep step = next_script_key(text);
        if (step.kind == ScriptStep::KEY) return true;
        if (step.kind == ScriptStep::END) return false;
        text.remove_prefix(step.consumed);
    }
}

bool take(Key& out) {
    if (!active()) return false;
    Locked q(LOCK_EX);
    std::string_view text = q.text();
    std::size_t used = 0;
    for (;;) {
        ScriptStep step = next_script_key(text.substr(used));
        used += step.consumed;
        if (step.kind == ScriptStep::KEY) {
            q.keep(used);
            out = step.key;
            return true;
        }
        if (step.kind == ScriptStep::END) {
            q.keep(used);
            return false;
        }
        std::fprintf(stderr, "BRELK_KEYS: no key is named %.*s; skipped\n",
                     static_cast<int>(step.word.size()), step.word.data());
    }
}

}  // namespace keyboard::script
