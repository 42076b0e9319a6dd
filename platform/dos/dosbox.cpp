// DOS programs in DOSBox: the drives mounted, the start directory, BRELK's
// configuration with its [autoexec], and DOSBox's argument vector.
#include "platform/dos/dosbox.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/dos/command_builtins.hpp"
#include "platform/dos/command_lookup.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/output.hpp"
#include "platform/dos/paths.hpp"

namespace dos {

namespace {

// One instance, built on first use and kept for the life of the process. set_dos_emulator replaces
// its contents and dos_program_launch reads them.
DosEmulator& setting() {
    static DosEmulator e;
    return e;
}

}  // namespace

// Splits at the first full stop, so a second one falls into the extension and is refused: "A.B.C"
// gives "A" and "B.C". "README" passes without an extension, "README." does not.
bool is_dos_name(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos))
        return false;
    // strchr also finds the terminator of its list, so a zero byte would count as allowed without
    // the test before it.
    for (std::string_view part : {base, ext})
        for (unsigned char c : part)
            if (c == 0 || (!std::isalnum(c) && !std::strchr("!#$&'()-@^_{}~", c))) return false;
    return true;
}

// Fixes the configuration path at the time of the call: a relative name is joined to the host's
// current directory, so a later change of directory does not move it. An unmapped drive leaves an
// empty path and an error text, which dosbox_launch reports before anything else.
void set_dos_emulator(const DosEmulator& emulator) {
    DosEmulator e = emulator;
    if (!e.config.empty()) {
        std::string host = resolve(e.config);
        if (host.empty())
            e.error = "[DOS-EMULATOR] CONFIG lies on a drive that is not ready";
        else if (host[0] != '/')
            host = detail::join_host(detail::host_cwd(), host);
        e.config = host;
    }
    setting() = e;
}

namespace cmd {

namespace {

// BRELK's configuration in the private directory. Not dosbox.conf: a DOSBox
// that could read none of its -conf files would take that name from its
// current directory.
constexpr const char* kOwnConfig = "brelk.conf";

// DOSBox 0.74 keeps a mounted directory's host path, with the DOS path
// below it (up to 80 bytes), in 512 bytes; a longer one is cut or overruns.
constexpr std::size_t kMaxMountPath = 400;

// DOS's command tail holds 127 bytes with the closing CR; DOSBox cuts longer.
constexpr std::size_t kMaxTail = 126;

// What DOSBox's shell would take as more than text: redirections, pipes,
// quotes, its variables, and line ends or other control bytes.
bool safe_for_dosbox(std::string_view text) {
    // Bytes from 0x80 up pass. Both the program's arguments and the mounted host directories go
    // through this test, as both become part of a shell command.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || std::strchr("<>|\"%", c)) return false;
    return true;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "\A\B" for names {a, b}; "\" for none. Nothing when one is no DOS name.
std::optional<std::string> dos_dir(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!is_dos_name(n)) return std::nullopt;
        out += "\\" + upper(n);
    }
    return out.empty() ? "\\" : out;
}

// The names of host path `path` below `root`, when it lies there.
std::optional<std::vector<std::string>> below(const std::string& root, const std::string& path) {
    // The byte after the root must be a separator, or "/games" would also claim "/games2/x". A
    // path equal to the root gives an empty list, not nothing. "/" is handled apart because it
    // already ends in the separator.
    if (root != "/") {
        if (path.compare(0, root.size(), root) != 0) return std::nullopt;
        if (path.size() > root.size() && path[root.size()] != '/') return std::nullopt;
    }
    return detail::split_components(std::string_view(path).substr(root == "/" ? 0 : root.size()));
}

std::vector<std::string> split_blanks(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Works on the text alone: links are not followed and nothing need exist. Trailing separators go,
// "/games/" becoming "/games" while "/" stays, because below compares roots byte by byte.
std::string normalized(const std::string& host) {
    std::string out = std::filesystem::path(host).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

// Takes a snapshot of the drive state, so that dosbox_launch works from its arguments. An unmapped
// letter keeps an empty root; without a current drive, dir stays empty and only cwd tells the
// place.
DosMachine current_machine() {
    DosMachine m;
    for (int i = 0; i < 26; ++i)
        if (auto d = detail::drive_dir(static_cast<char>('A' + i))) m.roots[i] = d->root;
    m.drive = detail::current_letter();
    if (m.drive)
        if (auto d = detail::drive_dir(m.drive)) m.dir = d->dir;
    m.cwd = detail::host_cwd();
    return m;
}

std::optional<Launch> dosbox_launch(const DosEmulator& emulator, const DosMachine& machine,
                                    const std::string& program,
                                    const std::vector<std::string>& words, bool headless,
                                    const std::string& own_config, std::string& error) {
    if (!emulator.error.empty()) {
        error = emulator.error;
        return std::nullopt;
    }
    std::vector<std::string> command = split_blanks(emulator.command);
    if (command.empty()) {
        error = "a DOS program, and [DOS-EMULATOR] COMMAND is empty";
        return std::nullopt;
    }
    std::string tail;
    for (const std::string& w : words) {
        if (!safe_for_dosbox(w)) {
            error =
                "an argument holds < > | \" % or a control character, which DOSBox would "
                "take as part of a command";
            return std::nullopt;
        }
        tail += " " + w;
    }
    if (tail.size() > kMaxTail) {
        error = "its arguments are longer than the 126 bytes of a DOS command line";
        return std::nullopt;
    }

    std::array<std::string, 26> mounts = machine.roots;
    for (std::string& root : mounts)
        if (!root.empty()) root = normalized(root);
    // A directory of its own at the first letter from C that is free.
    auto mount_free = [&](const std::string& host) -> char {
        for (int i = 2; i < 25; ++i)  // Z: is DOSBox's own
            if (mounts[i].empty()) {
                mounts[i] = normalized(host);
                return static_cast<char>('A' + i);
            }
        return 0;
    };

    char drive = machine.drive;
    std::optional<std::string> dir;
    if (drive >= 'A' && drive <= 'Z' && !mounts[drive - 'A'].empty()) dir = dos_dir(machine.dir);
    if (!dir) {
        drive = mount_free(machine.cwd);
        dir = "\\";
    }
    if (!drive) {
        error = "no drive letter is free for the current directory";
        return std::nullopt;
    }

    std::filesystem::path prog = std::filesystem::path(normalized(program));
    std::string file = prog.filename().string();
    std::string ext = upper(prog.extension().string());
    if (!is_dos_name(file) || (ext != ".COM" && ext != ".EXE")) {
        error =
            "a DOS program is named NAME.COM or NAME.EXE, with at most 8 characters before "
            "the full stop";
        return std::nullopt;
    }
    // The program's DOS path, on the drive with the longest root that shows it.
    std::string program_path;
    size_t longest = 0;
    for (int i = 0; i < 26; ++i) {
        if (mounts[i].empty() || (!program_path.empty() && mounts[i].size() <= longest)) continue;
        auto names = below(mounts[i], prog.parent_path().string());
        if (!names) continue;
        if (auto d = dos_dir(*names)) {
            program_path = std::string(1, static_cast<char>('A' + i)) + ":" + *d;
            longest = mounts[i].size();
        }
    }
    if (program_path.empty()) {
        char letter = mount_free(prog.parent_path().string());
        if (!letter) {
            error = "no drive letter is free for the program's directory";
            return std::nullopt;
        }
        program_path = std::string(1, letter) + ":\\";
    }
    if (program_path.back() != '\\') program_path += '\\';
    program_path += upper(file);

    Launch launch;
    launch.argv = command;
    // The user's own DOSBox settings, then the configuration named in
    // CONFIG, then BRELK's: DOSBox runs the [autoexec] lines of all three in
    // that order. Given a configuration, DOSBox reads no dosbox.conf of its
    // current directory.
    launch.argv.push_back("-userconf");
    if (!emulator.config.empty()) {
        launch.argv.push_back("-conf");
        launch.argv.push_back(emulator.config);
    }
    launch.argv.push_back("-conf");
    launch.argv.push_back(own_config);
    // The commands as lines of [autoexec], not -c options: DOSBox 0.74 runs
    // only the first 11 of those.
    std::string& conf = launch.config;
    conf = "[autoexec]\n";
    for (int i = 0; i < 26; ++i) {
        if (mounts[i].empty()) continue;
        if (!safe_for_dosbox(mounts[i])) {
            error = std::string("the directory of drive ") + static_cast<char>('A' + i) +
                    ": holds < > | \" % or a control character and cannot be mounted in DOSBox";
            return std::nullopt;
        }
        if (mounts[i].size() > kMaxMountPath) {
            error = std::string("the directory of drive ") + static_cast<char>('A' + i) +
                    ": is longer than the 400 bytes DOSBox can mount";
            return std::nullopt;
        }
        conf += std::string("mount ") + static_cast<char>('A' + i) + " \"" + mounts[i] + "\"\n";
    }
    conf += std::string(1, drive) + ":\n";
    conf += "cd " + *dir + "\n";
    conf += program_path + tail + "\n";
    if (emulator.exit || headless) conf += "exit\n";
    if (headless) launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    return launch;
}

PrivateDir::PrivateDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string templ = (base == "/" ? "" : base) + "/brelk-dosbox-XXXXXX";
    // mkdtemp makes the directory with mode 0700, under a name no one else has.
    if (::mkdtemp(templ.data()))
        path_ = templ;
    else
        error_ = errno;
}

PrivateDir::~PrivateDir() {
    if (path_.empty()) return;
    // BRELK's configuration goes; anything DOSBox made there (the captures
    // of a user who keeps them in its current directory) is left, with the
    // directory.
    ::unlink((path_ + "/" + kOwnConfig).c_str());
    ::rmdir(path_.c_str());
}

std::optional<Launch> dos_program_launch(const std::string& program,
                                         const std::vector<std::string>& words,
                                         std::string& error) {
    const char* video = std::getenv("BRELK_VIDEO");
    bool headless = video && std::strcmp(video, "headless") == 0;
    auto launch =
        dosbox_launch(setting(), current_machine(), program, words, headless, kOwnConfig, error);
    if (!launch) return std::nullopt;
    struct stat st;
    const std::string& config = setting().config;
    if (!config.empty() && (::stat(config.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        error = "[DOS-EMULATOR] CONFIG names no file";
        return std::nullopt;
    }
    // The emulator named without a directory is found on PATH; one named by
    // a relative path is taken from the current directory, since DOSBox
    // starts in the private one.
    std::string& emulator = launch->argv[0];
    if (emulator.find('/') == std::string::npos) {
        std::string found;
        for (const std::string& d : path_directories()) {
            std::string candidate = detail::join_host(d, emulator);
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                found = candidate;
                break;
            }
        }
        if (found.empty()) {
            error = "the DOS emulator " + emulator + " ([DOS-EMULATOR] COMMAND) is not installed";
            return std::nullopt;
        }
        emulator = found;
    } else if (emulator[0] != '/') {
        emulator = detail::join_host(detail::host_cwd(), emulator);
    }
    // The configuration, made last: its path is the last argument.
    auto dir = std::make_shared<PrivateDir>();
    if (dir->path().empty()) {
        error = std::string("no private directory for DOSBox's configuration: ") +
                std::strerror(dir->error());
        return std::nullopt;
    }
    const std::string own_config = dir->path() + "/" + kOwnConfig;
    launch->argv.back() = own_config;
    int fd = detail::open_replacement(own_config, false, true, 0600);
    bool written = fd >= 0 && put(fd, launch->config);
    if (fd >= 0 && !written) detail::mark_failed(fd);
    if (fd < 0 || detail::commit(fd) != 0 || !written) {
        error = "cannot write DOSBox's configuration in " + dir->path();
        return std::nullopt;
    }
    launch->dir = dir->path();
    launch->keep = std::move(dir);
    return launch;
}

}  // namespace cmd
}  // namespace dos
