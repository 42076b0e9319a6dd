// Archives of any bytes through arclist /s, the batch read back by the
// command interpreter, as the full extraction runs it: the batch may start
// nothing but pullfile on the archive, and its lines together must name
// exactly the entries that can be extracted, in directory order, once each.
// arclist's own main is linked in; its standard output is
// caught in memory. The interpreter starts no program: a recording starter
// takes each command, in a directory of this process holding a pullfile.
//
// What can be extracted, told here from the name rules themselves: an entry
// of the readable directory whose name ends inside its 13 bytes, is 1 to 12
// bytes long, is not "." or "..", holds no `\ / :`, blank, `| < > " %` or
// byte below 0x20 or 0x7F; that is not the batch (GOBX$$$.BAT) or the
// extractor under a name the lookup tries (PULLFILE, PULLFILE.COM, .EXE,
// .BAT), any case; the first of names equal without regard to case.
// arclist gives 3 when it left an entry out for its name or the directory is
// damaged, else 0.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "companions/archive_tools.hpp"
#include "dark/dark.hpp"
#include "fuzz/fuzz_file.hpp"
#include "platform/dos/command_builtins.hpp"
#include "platform/dos/command_exec.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/system.hpp"

namespace {

std::vector<std::vector<std::string>> g_started;

int record(const std::vector<std::string>& argv, const std::vector<std::string>&,
           const dos::cmd::Io&, std::string&) {
    g_started.push_back(argv);
    return 0;
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool extractable(std::string_view name) {
    if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
        if (std::string_view("\\/:|<>\"%").find(ch) != std::string_view::npos) return false;
    }
    return true;
}

bool reserved(std::string_view name) {
    const std::string up = folded(name);
    for (const char* r :
         {"GOBX$$$.BAT", "PULLFILE", "PULLFILE.COM", "PULLFILE.EXE", "PULLFILE.BAT", "NUL"})
        if (up == r) return true;
    return false;
}

// The directory of this process the batch is read in, beside its archive,
// holding "pullfile"; removed at the exit.
const std::string& work_dir(const std::string& archive) {
    static const std::string dir = archive + ".d";
    static const bool made = [] {
        ::mkdir(dir.c_str(), 0700);
        int fd = ::open((dir + "/pullfile").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0700);
        if (fd < 0) return false;
        ::close(fd);
        std::atexit([] {
            ::unlink((dir + "/pullfile").c_str());
            ::rmdir(dir.c_str());
        });
        return true;
    }();
    if (!made) std::abort();
    return dir;
}

// Everything written to fd `which` while `run` runs.
template <class Run>
std::string caught(int which, Run run) {
    static int buffer = ::memfd_create("arclist-out", MFD_CLOEXEC);
    if (buffer < 0) std::abort();
    std::fflush(nullptr);
    int saved = ::dup(which);
    ::ftruncate(buffer, 0);
    ::lseek(buffer, 0, SEEK_SET);
    ::dup2(buffer, which);
    run();
    std::fflush(nullptr);
    ::dup2(saved, which);
    ::close(saved);
    std::string out;
    char chunk[1 << 15];
    ssize_t n;
    ::lseek(buffer, 0, SEEK_SET);
    while ((n = ::read(buffer, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
}

// A broken property: said, then the run ends as a crash the fuzzer keeps.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "arclist_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::string& archive = fuzz::write_input(data, size, ".gob");
    const std::string& here = work_dir(archive);

    // The batch as BRELK makes it: arclist ARCHIVE /s > gobx$$$.bat.
    int code = -1;
    std::string batch = caught(1, [&] {
        int saved_err = ::dup(2);
        ::dup2(null, 2);
        std::string a0 = "arclist", a1 = archive, a2 = "/s";
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        code = companions::arclist_main(3, argv);
        std::fflush(nullptr);
        ::dup2(saved_err, 2);
        ::close(saved_err);
    });

    // What can be extracted, from the same bytes.
    int f = dos::open(archive, dos::RDONLY);
    dark::Directory dir;
    if (f < 0 || !dark::read_directory(f, dir)) std::abort();
    dos::close(f);
    if (!dir.magic_ok) {
        if (code != 2 || !batch.empty()) broken("no GOB, yet no exit code 2 or a batch");
        return 0;
    }
    bool left_out = dir.MASTERX < 0 || static_cast<long long>(dir.MASTERX) + 4 > dir.file_size ||
                    dir.MASTERN < 0 || static_cast<long>(dir.entries.size()) < dir.MASTERN;
    std::vector<std::string> expected;
    std::set<std::string> seen;
    for (const dark::GOB_INDEX_ENTRY& e : dir.entries) {
        std::string_view bytes(e.NAME.data(), e.NAME.size());
        std::size_t end = bytes.find('\0');
        std::string_view name = bytes.substr(0, end);
        if (end == std::string_view::npos || !extractable(name) || reserved(name)) {
            left_out = true;
            continue;
        }
        if (seen.insert(folded(name)).second) expected.emplace_back(name);
    }
    if (code != (left_out ? 3 : 0)) broken("exit code other than 3 for what was left out, 0 else");

    // Read back as the batch it is, in a directory of its own.
    int back = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || ::chdir(here.c_str()) != 0) std::abort();
    dos::cmd::set_program_starter(record);
    dos::cmd::Io io;
    io.in = null;
    io.out = null;
    io.err = null;
    g_started.clear();
    dos::cmd::run_batch_lines(batch, io);
    if (::fchdir(back) != 0) std::abort();
    ::close(back);

    // Each line started pullfile on the archive, and nothing else ran.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < batch.size();) {
        std::size_t nl = batch.find('\n', at);
        if (nl == std::string::npos) broken("a line without its end");
        if (batch.compare(at, 9, "pullfile ") != 0) broken("a line that is not pullfile's");
        ++lines;
        at = nl + 1;
    }
    if (g_started.size() != lines) broken("not one start of pullfile a line");
    std::vector<std::string> named;
    for (const auto& argv : g_started) {
        if (argv.size() < 3 || argv[0] != here + "/pullfile" || argv[1] != archive)
            broken("a start other than pullfile on the archive with names");
        for (std::size_t i = 2; i < argv.size(); ++i) {
            // A name as it reaches pullfile: a plain name in the directory.
            if (!extractable(argv[i])) broken("a name that is no plain name in the directory");
            named.push_back(argv[i]);
        }
    }
    if (named != expected) broken("the names started are not the entries to extract");
    return 0;
}
