// pullfile ARCHIVE NAME [NAME ...]: extracts the named entries of a GOB
// archive into the current directory, each under its entry name.
// A name matches its entry exactly, else the first entry equal to it without
// regard to case. An entry whose name is no plain file name, or whose data lie
// outside the archive, is refused with a message; the other names still go.
// Each output is written beside its name and put in its place when whole, so
// a failure leaves the file that was there.
// Exit codes: 0 every name extracted, 1 usage, 2 the archive cannot be read
// or is no GOB, 3 a name was not found or refused, 4 an output failed.
//
// The work grows with the entries asked for, not with the archive: one walk
// of the directory that stops once every name has its exact entry, a table of
// the names asked for only, one reading of the output directory, and per
// output one open, the copy inside the kernel, one link into place, one close.
// Several outputs are written at once, by a few threads; the messages keep
// the order of the names.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "companions/archive_tools.hpp"
#include "companions/args.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/folded_table.hpp"
#include "platform/dos/host.hpp"

namespace {

// The names asked for, and the entry each takes after one walk of the
// directory: the first named exactly so, else the first equal to it without
// regard to case. The names stay where they are (the arguments); a table of
// their numbers finds them without regard to case, and names equal so are
// chained.
class Wanted {
  public:
    Wanted(char** names, int count)
        : names_(names),
          entries_(static_cast<std::size_t>(count)),
          state_(static_cast<std::size_t>(count), 0),
          next_(static_cast<std::size_t>(count), kEnd),
          table_(static_cast<std::size_t>(count)),
          without_exact_(count) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
            std::uint32_t first = table_.add(names[i], i, NameOf{names});
            if (first != i) {
                next_[i] = next_[first];
                next_[first] = i;
            }
        }
    }

    // Takes note of the next entry of the directory; false once every name
    // has its exact entry, when the rest of the walk can change nothing.
    bool offer(const dark::GOB_INDEX_ENTRY& e) {
        const std::string_view name(e.NAME.data(), ::strnlen(e.NAME.data(), e.NAME.size()));
        auto first = table_.find(name, NameOf{names_});
        for (std::uint32_t i = first ? *first : kEnd; i != kEnd; i = next_[i]) {
            std::uint8_t& state = state_[i];
            if (state & kExact) continue;
            if (name == names_[i]) {
                entries_[i] = e;
                state = kExact | kAny;
                --without_exact_;
            } else if (!(state & kAny)) {
                entries_[i] = e;
                state = kAny;
            }
        }
        return without_exact_ > 0;
    }

    // The first name asked for that equals name i without regard to case.
    int first_equal(int i) const {
        return static_cast<int>(*table_.find(names_[i], NameOf{names_}));
    }

    const dark::GOB_INDEX_ENTRY* entry(std::size_t i) const {
        return state_[i] & kAny ? &entries_[i] : nullptr;
    }

  private:
    static constexpr std::uint32_t kEnd = 0xffffffffu;
    struct NameOf {
        char** names;
        std::string_view operator()(std::uint32_t i) const { return names[i]; }
    };
    static constexpr std::uint8_t kAny = 1, kExact = 2;  // an entry found, one named exactly
    char** names_;
    std::vector<dark::GOB_INDEX_ENTRY> entries_;  // each name's entry, where found
    std::vector<std::uint8_t> state_;
    std::vector<std::uint32_t> next_;  // the next name equal without regard to case
    dos::FoldedTable table_;
    int without_exact_ = 0;
};

// Whether writing a name of the current directory would replace the archive
// being read. Outputs are renamed over their names, so only the archive's own
// directory entry can be lost: a name in its directory that folds to its
// name, or, for an archive with other hard links, any name. Those alone are
// compared with the archive on disk.
class ArchiveGuard {
  public:
    ArchiveGuard(const std::string& archive_host, int archive) : host_(archive_host) {
        std::filesystem::path parent = std::filesystem::path(host_).parent_path();
        std::error_code ec;
        same_dir_ = std::filesystem::equivalent(".", parent.empty() ? "." : parent, ec) && !ec;
        const long links = dos::link_count(archive);
        linked_ = links < 0 || links > 1;
        folded_name_ = dark::upper_name(std::filesystem::path(host_).filename().string());
    }

    bool replaces(const std::string& name) const {
        if (!linked_ && !(same_dir_ && dark::upper_name(name) == folded_name_)) return false;
        if (!dos::exists(name)) return false;
        std::error_code ec;
        return std::filesystem::equivalent(dos::resolve(name), host_, ec) && !ec;
    }

  private:
    std::string host_, folded_name_;
    bool same_dir_ = false, linked_ = true;
};

// Where the kernel does not copy, pieces of 256 KiB: on a 1 GiB entry off
// the page they took 4% less time than pieces of 64 KiB, and as long on a
// 64 MiB entry read from another file system.
constexpr std::int32_t kPieceBytes = 1 << 18;

// The exit code: 3 once a name is not found or refused, 4 once an output
// fails, which no later refusal lowers again.
class Outcome {
  public:
    void name_missing() {
        if (code_ == 0) code_ = 3;
    }
    void output_failed() { code_ = 4; }
    int code() const { return code_; }

  private:
    int code_ = 0;
};

// A directory whose entries do not all lie in the file is said so; the
// readable ones are still extracted.
void warn_if_damaged(const std::string& archive, const dark::Directory& dir) {
    std::int32_t readable = dark::readable_entries(dir.MASTERX, dir.MASTERN, dir.file_size);
    if (dir.MASTERN >= 0 && readable >= dir.MASTERN) return;
    std::fprintf(stderr, "pullfile: %s: the directory is damaged; %d entries are readable\n",
                 archive.c_str(), static_cast<int>(readable));
}

// Why the entry may not be written under its name, or nullptr.
const char* refusal(const dark::GOB_INDEX_ENTRY& e, const std::string& name, long file_size,
                    const ArchiveGuard& guard) {
    if (!dark::is_plain_name(e)) return "not a plain file name";
    if (!dark::data_in_file(e, file_size)) return "its data lie outside the archive";
    if (guard.replaces(name)) return "it would replace the archive itself";
    return nullptr;
}

// One name asked for: the entry to write, or a complaint (not found,
// refused, not written). Names of one output (equal without regard to case)
// are chained, to be written one after the other in their order.
// A name of many: its line of complaint, if any, is kept in Complaints.
struct Job {
    enum class Kind : std::uint8_t { written, missing, failed };
    int next_same = -1;  // the next name of the same output
    Kind kind = Kind::written;
    bool writes = false;   // its entry (the Wanted one of its name) is to be written
    bool follows = false;  // written after an earlier name of the same output
    std::atomic<bool> done{false};
};

// The lines for standard error of the names that have one, by their jobs:
// few, and some made by the writing threads.
class Complaints {
  public:
    void add(Job& job, Job::Kind kind, std::string line) {
        std::lock_guard<std::mutex> guard(lock_);
        job.kind = kind;
        lines_[&job] = std::move(line);
    }
    std::string of(const Job& job) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = lines_.find(&job);
        return it == lines_.end() ? std::string() : it->second;
    }

  private:
    std::mutex lock_;
    std::unordered_map<const Job*, std::string> lines_;
};

std::string formatted(const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// Writes the entry's data under `output`, through a temporary put in its
// place when whole; a failure is the job's complaint.
void write_entry(int archive, Job& job, const dark::GOB_INDEX_ENTRY& entry,
                 const std::string& output, dos::OutputDirectory& outputs, Complaints& complaints) {
    const std::string name = dark::entry_name(entry);
    int out = outputs.create(output);
    if (out < 0) {
        complaints.add(job, Job::Kind::failed,
                       formatted("pullfile: cannot create %s\n", name.c_str()));
        return;
    }
    std::string error;
    bool copied = dark::copy_entry(archive, entry, out, error, kPieceBytes);
    if (!copied) {
        dos::discard(out);
    } else if (dos::close(out) != 0) {
        copied = false;
        error = "it cannot be written whole";
    }
    if (!copied)
        complaints.add(job, Job::Kind::failed,
                       formatted("pullfile: %s not extracted: %s\n", name.c_str(), error.c_str()));
}

// One name asked for: its entry found and checked, or its complaint.
void check(Job& job, const std::string& archive_name, const char* asked,
           const dark::GOB_INDEX_ENTRY* found, const dark::Directory& dir,
           const ArchiveGuard& guard, Complaints& complaints) {
    if (!found) {
        complaints.add(job, Job::Kind::missing,
                       formatted("pullfile: \"%s\" not found in %s\n",
                                 dark::escape_name(asked).c_str(), archive_name.c_str()));
        return;
    }
    const std::string name = dark::entry_name(*found);
    if (const char* why = refusal(*found, name, dir.file_size, guard)) {
        complaints.add(job, Job::Kind::missing,
                       formatted("pullfile: entry \"%s\" refused: %s\n",
                                 dark::escape_name(name).c_str(), why));
        return;
    }
    job.writes = true;
}

// The messages, in the order of the names, each once its name is done; the
// exit code from them.
class Messages {
  public:
    Messages(std::vector<Job>& jobs, const Wanted& wanted, Complaints& complaints)
        : jobs_(jobs), wanted_(wanted), complaints_(complaints) {}
    // Gives the messages of the names done so far, up to the first one not done.
    void give_done() {
        for (; next_ < jobs_.size(); ++next_) {
            Job& job = jobs_[next_];
            if (job.writes && !job.done.load(std::memory_order_acquire)) return;
            if (job.kind != Job::Kind::written) {
                std::fputs(complaints_.of(job).c_str(), stderr);
                if (job.kind == Job::Kind::missing) outcome_.name_missing();
                if (job.kind == Job::Kind::failed) outcome_.output_failed();
            } else {
                const dark::GOB_INDEX_ENTRY& e = *wanted_.entry(next_);
                std::printf("%-12s %10ld bytes\n", dark::entry_name(e).c_str(),
                            static_cast<long>(e.LEN));
            }
        }
    }
    int code() const { return outcome_.code(); }

  private:
    std::vector<Job>& jobs_;
    const Wanted& wanted_;
    Complaints& complaints_;
    std::size_t next_ = 0;
    Outcome outcome_;
};

// The outputs are written by a few threads, this one among them, each taking
// the next output not taken: creating and linking files costs mostly time in
// the kernel, which goes on for several files at once. The names of one
// output are written by one thread in their order, so the last one asked for
// is the one left. Only this thread gives the messages.
constexpr unsigned kMaxWriters = 4;
constexpr std::size_t kOutputsPerWriter = 32;  // fewer are not worth a thread

unsigned writers_for(std::size_t outputs) {
    const unsigned usable = dos::usable_processors();
    std::size_t by_work = outputs / kOutputsPerWriter;
    return static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>({kMaxWriters, usable, by_work})));
}

class Writers {
  public:
    Writers(int archive, std::vector<Job>& jobs, const Wanted& wanted,
            dos::OutputDirectory& outputs, Complaints& complaints)
        : archive_(archive),
          jobs_(jobs),
          wanted_(wanted),
          outputs_(outputs),
          complaints_(complaints) {}

    // Writes every output, giving the messages as the names are done. With
    // several writers every output's name is looked up first, by all of them
    // at once: each link then holds the directory's lock for less time (a
    // fifth less for 8,000 new names on ext4). A thread writes once no name
    // is left to look up.
    void run(Messages& messages) {
        const unsigned count = writers_for(static_cast<std::size_t>(std::count_if(
            jobs_.begin(), jobs_.end(), [](const Job& j) { return first_of_output(j); })));
        const bool ahead = count > 1;
        auto step = [this, ahead] { return (ahead && look_up_next()) || write_next(); };
        std::vector<std::thread> others;
        for (unsigned i = 1; i < count; ++i) {
            try {
                others.emplace_back([&step] {
                    while (step()) {
                    }
                });
            } catch (const std::system_error&) {
                break;  // fewer threads do the work
            }
        }
        while (step()) messages.give_done();
        for (std::thread& t : others) t.join();
        messages.give_done();
    }

  private:
    static bool first_of_output(const Job& job) { return job.writes && !job.follows; }

    // The name of the next output not looked up yet; false when none is left.
    bool look_up_next() {
        std::size_t at;
        do {
            if (next_looked_up_.load(std::memory_order_relaxed) >= jobs_.size()) return false;
            at = next_looked_up_.fetch_add(1, std::memory_order_relaxed);
            if (at >= jobs_.size()) return false;
        } while (!first_of_output(jobs_[at]));
        outputs_.look_up(dark::entry_name(*wanted_.entry(at)));
        return true;
    }

    // The next output not taken, with every name of it; false when none is left.
    bool write_next() {
        std::size_t at;
        do {
            at = next_.fetch_add(1, std::memory_order_relaxed);
            if (at >= jobs_.size()) return false;
        } while (!first_of_output(jobs_[at]));
        // Every name of the output is written under the first one's, which
        // DOS keeps: the names made need not be remembered.
        const std::string name = dark::entry_name(*wanted_.entry(at));
        for (int i = static_cast<int>(at); i >= 0;) {
            Job& job = jobs_[static_cast<std::size_t>(i)];
            write_entry(archive_, job, *wanted_.entry(static_cast<std::size_t>(i)), name, outputs_,
                        complaints_);
            i = job.next_same;
            job.done.store(true, std::memory_order_release);
        }
        return true;
    }

    int archive_;
    std::vector<Job>& jobs_;
    const Wanted& wanted_;
    dos::OutputDirectory& outputs_;
    Complaints& complaints_;
    std::atomic<std::size_t> next_{0}, next_looked_up_{0};
};

}  // namespace

int companions::pullfile_main(int argc, char** argv) {
    if (argc < 3 || companions::refuses_dash("pullfile", argc, argv)) {
        std::fprintf(stderr, "Usage is pullfile archive.gob name [name ...]\n");
        return 1;
    }
    const std::string archive = argv[1];
    // Opening for reading takes regular files only.
    int f = dos::open(archive, dos::RDONLY | dos::BINARY);
    if (f < 0) {
        std::fprintf(stderr, "pullfile: cannot open %s\n", archive.c_str());
        return 2;
    }
    Wanted wanted(argv + 2, argc - 2);
    dark::Directory dir;
    if (!dark::walk_directory(f, dir,
                              [&](const dark::GOB_INDEX_ENTRY& e) { return wanted.offer(e); }) ||
        !dir.magic_ok) {
        std::fprintf(stderr, "pullfile: %s is not a GOB archive\n", archive.c_str());
        dos::close(f);
        return 2;
    }
    warn_if_damaged(archive, dir);

    const ArchiveGuard guard(dos::resolve(archive), f);
    // Every name is checked before any is written: the checks see the
    // directory as it was before this run wrote anything.
    const std::size_t count = static_cast<std::size_t>(argc - 2);
    std::vector<Job> jobs(count);
    Complaints complaints;
    {
        // By the first name equal without case; gone before the writing.
        std::vector<int> last_of_output(count, -1);
        for (std::size_t i = 0; i < count; ++i) {
            const int asked = static_cast<int>(i);
            check(jobs[i], archive, argv[i + 2], wanted.entry(i), dir, guard, complaints);
            if (!jobs[i].writes) continue;
            int& last = last_of_output[static_cast<std::size_t>(wanted.first_equal(asked))];
            if (last >= 0) {
                jobs[static_cast<std::size_t>(last)].next_same = asked;
                jobs[i].follows = true;
            }
            last = asked;
        }
    }
    Messages messages(jobs, wanted, complaints);
    {
        dos::OutputDirectory outputs("", false);
        Writers(f, jobs, wanted, outputs, complaints).run(messages);
    }
    dos::close(f);
    return messages.code();
}
