// The key script's queue file, shared by the suite's processes: created from
// BRELK_KEYS, and each key taken off its front under a lock.
#include "platform/keyboard/scriptqueue.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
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

// The queue file: a header line giving the offset of the next key, then the
// script. Taking a key reads a small window at that offset and rewrites the
// header only, so a key costs the same however long the script is. A file
// without the header (written by a test or by hand) is plain script: it is
// given the header at the first look.
constexpr char kMagic[] = "BRELK-KEYS-QUEUE ";
constexpr std::size_t kMagicLen = sizeof kMagic - 1;
constexpr std::size_t kDigits = 16;
constexpr std::size_t kHeaderLen = kMagicLen + kDigits + 1;  // with its newline
constexpr std::size_t kWindow = 512;

bool read_at(int fd, std::string& out, std::size_t size, off_t offset) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, out.data() + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

std::string header_for(std::size_t offset) {
    char line[kHeaderLen + 1];
    std::snprintf(line, sizeof line, "%s%0*zu\n", kMagic, static_cast<int>(kDigits), offset);
    return std::string(line, kHeaderLen);
}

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
    std::string queue = header_for(kHeaderLen);
    queue.append(keys, len);
    bool ok = write_all(fd, queue.data(), queue.size(), 0);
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
        ok_ = read_offset(lock == LOCK_EX);
    }
    ~Locked() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // The script from the next key on, at least `want` bytes of it when the
    // file holds them: a window, widened while a word runs past its end.
    std::string_view text(std::size_t want) {
        if (!ok_) return {};
        if (window_.size() >= want || at_end_) return window_;
        const std::size_t cap = kMaxScript + kHeaderLen;
        std::size_t size = std::max(want, kWindow);
        if (offset_ >= cap)
            size = 0;
        else if (offset_ + size > cap)
            size = cap - offset_;
        if (!read_at(fd_, window_, size, static_cast<off_t>(offset_))) window_.clear();
        at_end_ = window_.size() < size;
        return window_;
    }
    bool whole() const { return at_end_; }
    // The next key now starts `used` bytes further on.
    void advance(std::size_t used) {
        if (!ok_ || used == 0) return;
        // A failed write leaves the key in the queue; nothing better can be
        // done about it here.
        std::string header = header_for(offset_ + used);
        [[maybe_unused]] bool written = write_all(fd_, header.data(), header.size(), 0);
    }

  private:
    // The offset from the header; a plain script is given one first (only
    // under the exclusive lock: a shared one just reads it as it is).
    bool read_offset(bool may_convert) {
        std::string head;
        if (!read_at(fd_, head, kHeaderLen, 0)) return false;
        if (head.size() == kHeaderLen && head.compare(0, kMagicLen, kMagic) == 0 &&
            head.back() == '\n') {
            std::size_t value = 0;
            for (std::size_t i = kMagicLen; i < kMagicLen + kDigits; ++i) {
                if (head[i] < '0' || head[i] > '9') return false;
                value = value * 10 + static_cast<std::size_t>(head[i] - '0');
                if (value > kMaxScript + kHeaderLen) return false;
            }
            offset_ = std::max(value, kHeaderLen);
            return true;
        }
        std::string script;
        if (!read_at(fd_, script, kMaxScript, 0)) return false;
        if (!may_convert) {
            window_ = std::move(script);
            at_end_ = true;
            return true;
        }
        std::string whole = header_for(kHeaderLen) + script;
        if (!write_all(fd_, whole.data(), whole.size(), 0)) return false;
        [[maybe_unused]] int r = ::ftruncate(fd_, static_cast<off_t>(whole.size()));
        offset_ = kHeaderLen;
        return true;
    }

    int fd_ = -1;
    bool ok_ = false;
    bool at_end_ = false;
    std::size_t offset_ = 0;
    std::string window_;
};

// True when the word at `from` (after its blanks) ends inside `text`.
bool word_ends_within(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && is_script_blank(text[i])) ++i;
    while (i < text.size() && !is_script_blank(text[i])) ++i;
    return i < text.size();
}

// The first key (or the end) of the queue from `from` on, reading no more
// than the word it lies in.
ScriptStep next_step(Locked& q, std::size_t from) {
    std::size_t want = from + kWindow;
    for (;;) {
        std::string_view text = q.text(want);
        if (from > text.size()) from = text.size();
        if (q.whole() || word_ends_within(text, from)) return next_script_key(text.substr(from));
        want = text.size() * 2;
    }
}

}  // namespace

bool active() {
    init();
    return g_queue.active;
}

bool peek() {
    if (!active()) return false;
    Locked q(LOCK_SH);
    std::size_t used = 0;
    for (;;) {
        ScriptStep step = next_step(q, used);
        if (step.kind == ScriptStep::KEY) return true;
        if (step.kind == ScriptStep::END) return false;
        used += step.consumed;
    }
}

bool take(Key& out) {
    if (!active()) return false;
    Locked q(LOCK_EX);
    std::size_t used = 0;
    for (;;) {
        ScriptStep step = next_step(q, used);
        used += step.consumed;
        if (step.kind == ScriptStep::KEY) {
            q.advance(used);
            out = step.key;
            return true;
        }
        if (step.kind == ScriptStep::END) {
            q.advance(used);
            return false;
        }
        std::fprintf(stderr, "BRELK_KEYS: no key is named %.*s; skipped\n",
                     static_cast<int>(step.word.size()), step.word.data());
    }
}

}  // namespace keyboard::script
